# shellcheck shell=bash disable=SC2034  # the lists are read by name, in EnsurePackages
# The Debian packages the builds and the tests need, in lists by what needs
# them (each list NAME with NAMEWhy saying why), and EnsurePackages, which
# installs what is missing or names it.  Sourced by scripts/run, scripts/test,
# scripts/package, scripts/package-windows and scripts/screenshot.

BuildPackages=(g++ cmake ninja-build)
BuildPackagesWhy="to build the program: the C++20 compiler, CMake and Ninja"

TestPackages=(libgtest-dev libbenchmark-dev libfmt-dev libgmp-dev libmpfr-dev libvterm-dev pkg-config
              ncurses-bin ncurses-base ncurses-term console-data groff-base man-db
              xvfb xterm stterm tmux screen xdotool strace)
TestPackagesWhy="for the tests and the benchmarks: GoogleTest and Google Benchmark, {fmt} (a peer the benchmarks
  measure against), GMP and MPFR (the exact
  references), libvterm and pkg-config (the terminal emulator the tests read the screen with), the terminfo
  entries and the Linux console's character set, groff and man for the manual page, Xvfb, xterm, st, tmux,
  GNU screen and xdotool for the runs in real emulators and multiplexers, strace for the count of the writes
  to a terminal"

CheckPackages=(clang-format clang-tidy)
CheckPackagesWhy="for the checks of the code: clang-format and clang-tidy"

FuzzPackages=(clang)
FuzzPackagesWhy="for the fuzz targets: clang with libFuzzer"

ClangPackages=(clang)
ClangPackagesWhy="for the builds with clang: clang itself (it takes g++'s C++ library)"

PortablePackages=(g++-mingw-w64-x86-64-posix clang libc++-dev-wasm32 wasi-libc)
PortablePackagesWhy="for the builds of the portable core for other systems: MinGW-w64's C++ compiler for Windows,
  clang with the WebAssembly C++ library and WASI's C library for wasm32"

PackagePackages=(dpkg-dev debhelper)
PackagePackagesWhy="to build the Debian package: dpkg-dev and debhelper"

PackageCheckPackages=(lintian man-db)
PackageCheckPackagesWhy="to check the Debian package: lintian, and man for the installed page"

PicturePackages=(tmux)
PicturePackagesWhy="for the menu picture: tmux, which runs the program in a terminal of its own"

CrossPackages=(g++-aarch64-linux-gnu g++-s390x-linux-gnu binutils-aarch64-linux-gnu binutils-s390x-linux-gnu
               qemu-user-static googletest)
CrossPackagesWhy="for the builds for 64-bit ARM and s390x and their tests under qemu-user: the cross compilers
  and binutils, qemu-user-static and GoogleTest's source (about 600 MB; scripts/test --quick leaves them out)"

WebPackages=(emscripten nodejs googletest)
# npm comes with the nodejs of some sources; Debian ships it apart.
command -v npm >/dev/null || WebPackages+=(npm)
WebPackagesWhy="for the web page: emscripten (the compiler to WebAssembly), Node.js and npm (emscripten's optimiser,
  the program and its tests under node, npm for xterm.js) and GoogleTest's source (built for the tests under node)"

WebTestPackages=(chromium)
WebTestPackagesWhy="for the web page's tests and picture: Chromium, the browser they run the page in"

WindowsPackages=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64 googletest)
WindowsPackagesWhy="for the Windows program and its tests under Wine: MinGW-w64's g++ with posix threads
  (GoogleTest needs std::thread) and its binutils (addr2line, objdump, strip), Wine, and GoogleTest's source
  (scripts/test --quick leaves them out)"

PackageInstalled() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

# EnsurePackages LIST...: the missing packages of the named lists, with why
# each list is needed, installed in one apt-get run with apt's own progress
# (as root, or with sudo), or named with the command that installs them.
EnsurePackages() {
  local name package missing=() reasons=()
  for name in "$@"; do
    local packages="${name}[@]" why="${name}Why" absent=()
    for package in "${!packages}"; do
      PackageInstalled "$package" || [[ " ${missing[*]} ${absent[*]} " == *" $package "* ]] || absent+=("$package")
    done
    [ ${#absent[@]} -eq 0 ] && continue
    missing+=("${absent[@]}")
    reasons+=("  ${absent[*]}" "    ${!why}")
  done
  [ ${#missing[@]} -eq 0 ] && return 0

  local sudo=()
  if [ "$(id -u)" -ne 0 ] && command -v sudo >/dev/null; then sudo=(sudo); fi
  if ! command -v apt-get >/dev/null || { [ "$(id -u)" -ne 0 ] && [ ${#sudo[@]} -eq 0 ]; }; then
    echo "Missing Debian packages:" >&2
    printf '%s\n' "${reasons[@]}" >&2
    echo "Install them with: apt-get install ${missing[*]}" >&2
    return 1
  fi
  echo "Installing ${#missing[@]} Debian packages${sudo:+ with sudo}:"
  printf '%s\n' "${reasons[@]}"
  "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=300 update
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 install -y "${missing[@]}"
}

# EnsureNpmPackages FOLDER TARGET: the npm packages that FOLDER's package.json
# and package-lock.json pin, installed with `npm ci` into TARGET/node_modules,
# unless they are there already from the same two files.
EnsureNpmPackages() {
  local from=$1 to=$2
  if [ -f "$to/installed.json" ] && cat "$from/package.json" "$from/package-lock.json" | cmp -s - "$to/installed.json"; then
    return 0
  fi
  mkdir -p "$to"
  rm -f "$to/installed.json"
  cp "$from/package.json" "$from/package-lock.json" "$to/"
  echo "installing the npm packages of $from/package-lock.json into $to"
  (cd "$to" && npm ci --no-audit --no-fund --loglevel=error)
  cat "$from/package.json" "$from/package-lock.json" >"$to/installed.json"
}
