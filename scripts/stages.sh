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

# Seconds as "42 s" or "3 min 05 s"; none as "-".
Elapsed() {
  if [ -z "$1" ]; then
    echo -
  elif [ "$1" -lt 60 ]; then
    echo "$1 s"
  else
    printf '%d min %02d s\n' $(($1 / 60)) $(($1 % 60))
  fi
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

# RunStages [OPTION...] [STAGE...]: see scripts/test --help.  The packages,
# then each stage chosen, then the summary; false when a stage failed.
RunStages() {
  local chosen=() skip=() keepGoing=0 run=() skipped=() results=() times=() begin=$SECONDS
  ReadStageOptions "$@" || return $(($? == 1 ? 0 : 2))
  ChooseStages
  local lists=() stageLists i
  for i in "${run[@]}"; do
    read -ra stageLists <<<"${StageLists[$i]}"
    lists+=("${stageLists[@]}")
  done
  EnsurePackages "${lists[@]}"
  local packagesTime=$((SECONDS - begin)) failed=0 number=0
  for i in "${run[@]}"; do
    number=$((number + 1))
    if [ "$failed" -gt 0 ] && [ "$keepGoing" -eq 0 ]; then
      results[i]="not run"
      continue
    fi
    RunStage "$i" "$number/${#run[@]}"
    [ "${results[$i]}" = passed ] || failed=$((failed + 1))
  done
  for i in "${skipped[@]}"; do results[i]=skipped; done
  PrintSummary
  [ "$failed" -eq 0 ]
}

# The options into chosen, skip and keepGoing of RunStages; status 1 when
# the command is answered (--list, --help), 2 when it is refused.
ReadStageOptions() {
  while [ $# -gt 0 ]; do
    case "$1" in
      --quick) skip+=(cross) ;;
      --skip)
        [ $# -ge 2 ] || { echo "scripts/test: --skip needs a stage or a group" >&2; return 2; }
        skip+=("$2")
        shift
        ;;
      --skip=*) skip+=("${1#--skip=}") ;;
      --keep-going) keepGoing=1 ;;
      --list) ListStages; return 1 ;;
      --help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; return 1 ;;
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
}

# The stages that run: those named, or every stage but those skipped (by
# name or by group), into run and skipped of RunStages.
ChooseStages() {
  local i
  for i in "${!StageNames[@]}"; do
    if [ ${#chosen[@]} -gt 0 ]; then
      [[ " ${chosen[*]} " != *" ${StageNames[$i]} "* ]] || run+=("$i")
    elif [[ " ${skip[*]} " == *" ${StageNames[$i]} "* || " ${skip[*]} " == *" ${StageGroups[$i]} "* ]]; then
      skipped+=("$i")
    else
      run+=("$i")
    fi
  done
}

# RunStage INDEX "N/COUNT": the stage, between its numbered heading and its
# result line, in a subshell of its own with errexit on, so that its first
# failing command ends it.  Its result and time go into results and times of
# RunStages.  Never called as a condition: in an `if` or after `||` bash
# would ignore errexit inside the stage too.
RunStage() {
  local i=$1 start=$SECONDS status
  echo
  echo "== [$2] ${StageNames[$i]}: ${StageTitles[$i]}"
  set +e
  (
    set -e
    "$(StageFunction "${StageNames[$i]}")"
  )
  status=$?
  set -e
  times[i]=$((SECONDS - start))
  if [ "$status" -eq 0 ]; then results[i]=passed; else results[i]=FAILED; fi
  echo "== [$2] ${StageNames[$i]}: ${results[$i]} in $(Elapsed "${times[$i]}")"
}

# Every stage that ran or was skipped, with its result and time, and the
# closing count.
PrintSummary() {
  local i passed=0 failedCount=0
  echo
  echo "== summary"
  printf '%-10s %-8s %s\n' stage result time
  [ ${#lists[@]} -eq 0 ] || printf '%-10s %-8s %s\n' packages ready "$(Elapsed "$packagesTime")"
  for i in "${!StageNames[@]}"; do
    [ -n "${results[$i]:-}" ] || continue
    printf '%-10s %-8s %s\n' "${StageNames[$i]}" "${results[$i]}" "$(Elapsed "${times[$i]:-}")"
    case "${results[$i]}" in
      passed) passed=$((passed + 1)) ;;
      FAILED) failedCount=$((failedCount + 1)) ;;
    esac
  done
  echo "in all $(Elapsed $((SECONDS - begin)))"
  echo "stages: $passed passed, $failedCount failed, ${#skipped[@]} skipped"
}

ListStages() {
  local i
  for i in "${!StageNames[@]}"; do
    printf '%2d  %-9s %-7s %s\n' $((i + 1)) "${StageNames[$i]}" "${StageGroups[$i]}" "${StageTitles[$i]}"
  done
}
