# shellcheck shell=bash
# The stages of scripts/test and what runs them: a stage is a function
# Stage<Name> and one AddStage line; RunStages installs the packages of the
# stages it runs, runs them in the order of the AddStage lines, each numbered
# and timed, and ends with a table of every stage's result and time.  Each
# stage builds what it uses (a build that is up to date costs a second), so any
# one of them also runs alone.  Sourced by scripts/test.

StageNames=()
StageGroups=()
StageLists=()
StageTitles=()

# AddStage NAME GROUP "PACKAGE-LISTS" "TITLE": the stage NAME, run by the
# function Stage<Name> (StageSoft for soft), in GROUP, needing the package
# lists of scripts/packages.sh named in PACKAGE-LISTS.
AddStage() {
  StageNames+=("$1")
  StageGroups+=("$2")
  StageLists+=("$3")
  StageTitles+=("$4")
}

StageFunction() { echo "Stage${1^}"; }

# Seconds as "42 s" or "3 min 05 s".
Elapsed() {
  if [ "$1" -lt 60 ]; then echo "$1 s"; else printf '%d min %02d s\n' $(($1 / 60)) $(($1 % 60)); fi
}

# The steps that the stages share.
Jobs=${QUORB_JOBS:-$(nproc)}

# Configure PRESET: the preset's tree configured; CMake's messages only when
# it fails.
Configure() {
  local log
  log=$(cmake --preset "$1" 2>&1) || { echo "$log"; return 1; }
}

# Build PRESET: configured and built, the build tool's status line on a
# terminal and only the compilers' messages elsewhere.
Build() {
  Configure "$1"
  echo "building the preset $1 in build/$1"
  if [ -t 1 ]; then
    cmake --build --preset "$1" -j "$Jobs"
  else
    cmake --build --preset "$1" -j "$Jobs" -- --quiet
  fi
}

# RunTests PRESET: the preset's tests, one short line each (the count, the
# result, the time, the name), a failed test's output below its line, and
# ctest's own summary.
RunTests() {
  echo "running the tests of the preset $1"
  ctest --preset "$1" -j "$Jobs" 2>&1 | awk '
    /^ *Start +[0-9]+: / || /^Test project / { next }
    /^ *[0-9]+\/[0-9]+ +Test +#[0-9]+: / {
      line = $0
      sub(/ sec$/, "", line)
      n = split(line, field, " ")
      result = ""
      for (i = 5; i < n; i++) result = result " " field[i]
      sub(/^[ .]*/, "", result)
      printf "%9s  %-10s %7s s  %s\n", field[1], result, field[n], field[4]
      fflush()
      next
    }
    { print; fflush() }'
}

# RunStages [OPTION...] [STAGE...]: see scripts/test --help.
RunStages() {
  local skip=() chosen=() keepGoing=0 i
  while [ $# -gt 0 ]; do
    case "$1" in
      --quick) skip+=(cross) ;;
      --skip) skip+=("$2"); shift ;;
      --skip=*) skip+=("${1#--skip=}") ;;
      --keep-going) keepGoing=1 ;;
      --list) ListStages; return 0 ;;
      --help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; return 0 ;;
      -*) echo "scripts/test: unknown option $1 (see scripts/test --help)" >&2; return 2 ;;
      *) chosen+=("$1") ;;
    esac
    shift
  done
  local name
  for name in "${chosen[@]}" "${skip[@]}"; do
    [[ " ${StageNames[*]} ${StageGroups[*]} " == *" $name "* ]] ||
      { echo "scripts/test: no stage or group $name (scripts/test --list names them)" >&2; return 2; }
  done

  # What runs: the stages named, or every stage but those skipped.
  local run=() skipped=()
  for i in "${!StageNames[@]}"; do
    if [ ${#chosen[@]} -gt 0 ]; then
      [[ " ${chosen[*]} " == *" ${StageNames[$i]} "* ]] && run+=("$i")
    elif [[ " ${skip[*]} " == *" ${StageNames[$i]} "* || " ${skip[*]} " == *" ${StageGroups[$i]} "* ]]; then
      skipped+=("$i")
    else
      run+=("$i")
    fi
  done

  local lists=() stageLists start=$SECONDS
  for i in "${run[@]}"; do
    read -ra stageLists <<<"${StageLists[$i]}"
    lists+=("${stageLists[@]}")
  done
  EnsurePackages "${lists[@]}"
  local packagesTime=$((SECONDS - start))

  local results=() times=() failed=0 number=0 status
  for i in "${run[@]}"; do
    number=$((number + 1))
    if [ "$failed" -gt 0 ] && [ "$keepGoing" -eq 0 ]; then
      results[i]="not run"
      continue
    fi
    echo
    echo "== [$number/${#run[@]}] ${StageNames[$i]}: ${StageTitles[$i]}"
    start=$SECONDS
    # In a subshell of its own, with errexit on: the first failing command
    # ends the stage (in an `if` or after `||`, bash would ignore errexit).
    set +e
    (
      set -e
      "$(StageFunction "${StageNames[$i]}")"
    )
    status=$?
    set -e
    times[i]=$((SECONDS - start))
    if [ "$status" -eq 0 ]; then
      results[i]=passed
    else
      results[i]=FAILED
      failed=$((failed + 1))
    fi
    echo "== [$number/${#run[@]}] ${StageNames[$i]}: ${results[$i]} in $(Elapsed "${times[$i]}")"
  done
  for i in "${skipped[@]}"; do results[i]=skipped; done

  echo
  echo "== summary"
  printf '%-10s %-8s %s\n' stage result time
  [ ${#lists[@]} -eq 0 ] || printf '%-10s %-8s %s\n' packages ready "$(Elapsed "$packagesTime")"
  local total=$packagesTime passedCount=0
  for i in "${!StageNames[@]}"; do
    [ -n "${results[$i]:-}" ] || continue
    if [ -n "${times[$i]:-}" ]; then
      printf '%-10s %-8s %s\n' "${StageNames[$i]}" "${results[$i]}" "$(Elapsed "${times[$i]}")"
      total=$((total + times[i]))
    else
      printf '%-10s %-8s %s\n' "${StageNames[$i]}" "${results[$i]}" -
    fi
    [ "${results[$i]}" != passed ] || passedCount=$((passedCount + 1))
  done
  echo "in all $(Elapsed "$total")"
  echo "stages: $passedCount passed, $failed failed, ${#skipped[@]} skipped"
  [ "$failed" -eq 0 ]
}

ListStages() {
  local i
  for i in "${!StageNames[@]}"; do
    printf '%2d  %-9s %-7s %s\n' $((i + 1)) "${StageNames[$i]}" "${StageGroups[$i]}" "${StageTitles[$i]}"
  done
}
