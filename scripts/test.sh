#!/usr/bin/env bash
# shellcheck disable=SC2119  # build_release with no target builds all of it
# Installs what is missing, builds warning-free and runs every test: shellcheck over the scripts,
# a release build, the Debian package made from it, the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, the worker and every-board tests under ThreadSanitizer, the fuzz
# targets, then the Windows stages (the command line, Qt for Windows, the windows and the
# installer). Prints the time of every stage and the total at its end, also when a stage fails,
# and then names the stage that failed.
#
# The stages run one after the other, but their builds do not wait for them: once the release
# build is done, the trees of the later stages are built in the background at a low priority
# (nice 10), and a Qt for Windows that is not in its cache yet at the lowest (nice 19) from the
# start. The end-to-end tests run a board paced at 115200 baud in real time and leave the cores
# mostly idle; the builds ahead take that idle time, and a stage that reaches its tree waits for
# it (scripts/lib/builds.sh). What fails ahead fails again, and is reported, in its own stage.
# A stage's time is what it took in the foreground.
#
#   scripts/test.sh               everything, as CI runs it
#   scripts/test.sh --quick       the release build and its tests only, for everyday work
#   scripts/test.sh --list        the stages, one a line: its name, then what it does
#   scripts/test.sh --only STAGE  one stage (what it needs of the others is built first)
source "$(dirname "$0")/lib/strict.sh"
cd "$(dirname "$0")/.."

usage() { echo "usage: scripts/test.sh [--quick | --list | --only STAGE]" >&2; exit 2; }

stage_ids=(shellcheck release package asan tsan fuzz windows-cli qt-windows windows-ui)
declare -A stage_titles=(
  [shellcheck]="shellcheck over every shell script"
  [release]="release build, warnings as errors"
  [asan]="AddressSanitizer + UndefinedBehaviorSanitizer"
  [tsan]="ThreadSanitizer (the core's workers and every board at once)"
  [windows-cli]="Windows: cross build, unit and end-to-end tests under Wine"
  [qt-windows]="Qt for Windows: built once on a machine, then taken from its cache"
  [windows-ui]="Windows: doraviz.exe, the window tests and the installer under Wine"
  [package]="Debian package from the release build: validate, install, run, remove"
  [fuzz]="libFuzzer targets, 20 s each"
)

selected=("${stage_ids[@]}")
case "${1:-}" in
  "") [ $# -eq 0 ] || usage ;;
  --quick) [ $# -eq 1 ] || usage; selected=(shellcheck release) ;;
  --list)
    [ $# -eq 1 ] || usage
    for id in "${stage_ids[@]}"; do printf '%-12s %s\n' "$id" "${stage_titles[$id]}"; done
    exit 0
    ;;
  --only)
    if [ $# -ne 2 ] || [ -z "${stage_titles[${2}]+x}" ]; then
      echo "scripts/test.sh: no stage '${2:-}'; the stages: ${stage_ids[*]}" >&2
      exit 2
    fi
    selected=("$2")
    ;;
  *) usage ;;
esac

selected_stage() { [[ " ${selected[*]} " == *" $1 "* ]]; }

# Everything the selected stages install, in one apt run before the first of them.
# shellcheck source=scripts/release-config.sh
source scripts/release-config.sh
# shellcheck source=scripts/lib/packages.sh
source scripts/lib/packages.sh
packages=("${release_packages[@]}" "${port_holder_packages[@]}" shellcheck ccache)
selected_stage package && packages+=("${package_packages[@]}" "${package_check_packages[@]}")
selected_stage fuzz && packages+=("${fuzz_packages[@]}")
selected_stage windows-cli && packages+=("${windows_cli_packages[@]}")
if selected_stage qt-windows || selected_stage windows-ui; then
  packages+=("${qt_windows_packages[@]}" "${windows_ui_packages[@]}")
fi
bash scripts/install-deps.sh "${packages[@]}"
# shellcheck source=scripts/lib/builds.sh
source scripts/lib/builds.sh

jobs=$(nproc)
# A machine that ran the tests before compiles only what changed; a fresh one pays little for it.
export CMAKE_CXX_COMPILER_LAUNCHER=ccache CCACHE_BASEDIR=$PWD

# The work done ahead in the background, each in a session (and process group) of its own, ended
# with the run.
mkdir -p build
background_pids=()
end_background() {
  local pid
  for pid in "${background_pids[@]}"; do kill -TERM -- "-$pid" 2>/dev/null || true; done
}
# A session of its own is also a scheduling group of its own where the kernel groups by session
# (autogroup): there a niceness counts only inside the group, so the group's is lowered too.
run_ahead() {  # niceness, log file, command...
  local niceness=$1 log=$2
  shift 2
  # shellcheck disable=SC2016  # expanded by the shell in the new session
  setsid bash -c 'n=$1; shift; if [ -w /proc/self/autogroup ]; then echo "$n" >/proc/self/autogroup; fi
                  exec nice -n "$n" "$@"' run_ahead "$niceness" "$@" >"$log" 2>&1 </dev/null &
  background_pids+=($!)
}
# Qt for Windows, when a Windows stage needs it and its cache does not have it, from the start:
# it is the longest build by far. Its source is fetched first, so that apt is done before anything
# runs beside it.
qt_ahead=false
if ((${#selected[@]} > 1)) && { selected_stage qt-windows || selected_stage windows-ui; } &&
   ! bash scripts/qt-windows.sh --print-prefix >/dev/null 2>&1; then
  bash scripts/qt-windows.sh --fetch >/dev/null
  run_ahead 19 build/qt-windows-ahead.log bash scripts/qt-windows.sh
  qt_ahead=true
fi
run_suite() {  # build dir, ctest options...
  local dir=$1
  shift
  ctest --test-dir "$dir" --output-on-failure --timeout 300 -j "$jobs" "$@"
}

stage_shellcheck() {
  local scripts
  mapfile -t scripts < <(git ls-files '*.sh' 'scripts/*' 'tests/wine/*' 'bench/*.sh' '.ci/run' |
    sort -u | while read -r f; do
      if [ -f "$f" ] && head -n 1 "$f" | grep -q -e 'bash' -e '^# shellcheck shell='; then echo "$f"; fi
    done)
  shellcheck --external-sources --source-path=SCRIPTDIR --source-path=. "${scripts[@]}"
  echo "${#scripts[@]} scripts, no finding"
}
stage_release() {
  build_release
  # The later stages' trees, built while these tests run.
  ((${#selected[@]} == 1)) || run_ahead 10 build/ahead.log bash scripts/lib/build-ahead.sh "${selected[@]}"
  run_suite build/release
}
stage_asan() {
  build_for_stage asan
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_suite build/asan
}
stage_tsan() {
  build_for_stage tsan
  TSAN_OPTIONS=halt_on_error=1 run_suite build/tsan -L unit
}
stage_windows-cli() { bash scripts/windows.sh; }
stage_qt-windows() {
  # A build ahead holds the cache's lock until it is done; one that failed resumes here and says
  # why.
  if $qt_ahead; then echo "waiting for the build ahead (build/qt-windows-ahead.log)"; fi
  bash scripts/qt-windows.sh >/dev/null
  if $qt_ahead; then grep -h '^Qt for Windows built' build/qt-windows-ahead.log || true; fi
}
stage_windows-ui() { bash scripts/windows-ui.sh; }
stage_package() {
  build_release
  bash scripts/package-check.sh build/release
}
stage_fuzz() { bash scripts/fuzz.sh; }

# Stage timing: the summary comes at the exit, whatever ends the run. The total counts from the
# start of the script, so it includes the installs and the Qt source fetched before the stages.
total_start=0
start=$SECONDS
stage_names=("set-up: installs, and the Qt source when its build runs ahead")
stage_times=("$SECONDS")
current=""
summary() {
  local code=$?
  echo "== stage times"
  for i in "${!stage_names[@]}"; do
    printf '%6d s  %s\n' "${stage_times[$i]}" "${stage_names[$i]}"
  done
  end_background
  if [ "$code" -eq 0 ]; then
    printf '%6d s  total (passed)\n' $((SECONDS - total_start))
  else
    [ -z "$current" ] || printf '%6d s  %s (FAILED)\n' $((SECONDS - start)) "$current"
    printf '%6d s  total (FAILED in stage "%s", exit status %d)\n' $((SECONDS - total_start)) \
      "${current:-before the first stage}" "$code"
  fi
}
trap summary EXIT

for id in "${selected[@]}"; do
  current=$id
  echo "== $id: ${stage_titles[$id]}"
  start=$SECONDS
  "stage_$id"
  stage_names+=("$id: ${stage_titles[$id]}")
  stage_times+=($((SECONDS - start)))
done
current=""
