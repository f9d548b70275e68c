# The Debian packages the build and the tests need, and a helper that installs
# the missing ones (or names them when it cannot).  Sourced by scripts/run and
# scripts/test.

BuildPackages=(g++ cmake ninja-build pkg-config)
# scripts/package: the Debian tools that build the .deb.
PackagePackages=(dpkg-dev debhelper)
# scripts/test: besides the test libraries (MPFR for the correctly rounded
# references of PowerOf's steps), clang-format and clang-tidy for the checks of
# the code, groff for the manual page, lintian and the packaging tools for the
# .deb, tmux for the menu picture, Xvfb, xterm, st, tmux, GNU screen and
# xdotool for the runs in real emulators and multiplexers.
TestPackages=(libgtest-dev libbenchmark-dev libgmp-dev libmpfr-dev libvterm-dev ncurses-bin ncurses-base ncurses-term clang clang-format clang-tidy console-data
              groff-base man-db lintian tmux "${PackagePackages[@]}"
              xvfb xterm stterm screen xdotool)
# The builds for 64-bit ARM and s390x (big-endian) and their tests under
# qemu-user; GoogleTest for them is built from the googletest source package.
CrossPackages=(g++-aarch64-linux-gnu g++-s390x-linux-gnu binutils-aarch64-linux-gnu binutils-s390x-linux-gnu
               qemu-user-static googletest)

EnsurePackages() {
  local missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
    echo "Installing missing Debian packages: ${missing[*]}"
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
  elif command -v sudo >/dev/null && command -v apt-get >/dev/null; then
    echo "Installing missing Debian packages with sudo: ${missing[*]}"
    sudo apt-get update -qq && sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
  else
    echo "Missing Debian packages: ${missing[*]}" >&2
    echo "Install them with: apt-get install ${missing[*]}" >&2
    return 1
  fi
}
