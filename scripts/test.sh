#!/usr/bin/env bash
# Installs what is missing, builds warning-free and runs every test: shellcheck over the scripts,
# a release build, the same tests under AddressSanitizer and UndefinedBehaviorSanitizer, the
# worker and every-board tests under ThreadSanitizer, then the Windows stages (the command line,
# Qt for Windows, the windows and the installer), the Debian package made from the release build,
# and the fuzz targets. Prints the time of every stage and the total at its end, also when a stage
# fails, and then names the stage that failed.
#
#   scripts/test.sh               everything, as CI runs it
#   scripts/test.sh --quick       the release build and its tests only, for everyday work
#   scripts/test.sh --list        the stages, one a line: its name, then what it does
#   scripts/test.sh --only STAGE  one stage (what it needs of the others is built first)
source "$(dirname "$0")/lib/strict.sh"
cd "$(dirname "$0")/.."

usage() { echo "usage: scripts/test.sh [--quick | --list | --only STAGE]" >&2; exit 2; }

stage_ids=(shellcheck release asan tsan windows-cli qt-windows windows-ui package fuzz)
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

# shellcheck source=scripts/release-config.sh
source scripts/release-config.sh
bash scripts/install-deps.sh "${release_packages[@]}" shellcheck ccache

jobs=$(nproc)
# A machine that ran the tests before compiles only what changed; a fresh one pays little for it.
export CMAKE_CXX_COMPILER_LAUNCHER=ccache CCACHE_BASEDIR=$PWD

run_suite() {  # build dir, ctest options...
  local dir=$1
  shift
  ctest --test-dir "$dir" --output-on-failure --timeout 300 -j "$jobs" "$@"
}

release_build() {
  configure_release release
  cmake --build build/release -j "$jobs"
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
  release_build
  run_suite build/release
}
stage_asan() {
  cmake --preset asan >/dev/null
  cmake --build build/asan -j "$jobs"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_suite build/asan
}
stage_tsan() {
  cmake --preset tsan >/dev/null
  cmake --build build/tsan -j "$jobs" --target unit_tests
  TSAN_OPTIONS=halt_on_error=1 run_suite build/tsan -L unit
}
stage_windows-cli() { bash scripts/windows.sh; }
stage_qt-windows() { bash scripts/qt-windows.sh >/dev/null; }
stage_windows-ui() { bash scripts/windows-ui.sh; }
stage_package() {
  [ -f build/release/CMakeCache.txt ] || release_build
  bash scripts/package-check.sh build/release
}
stage_fuzz() { bash scripts/fuzz.sh; }

# Stage timing: the summary comes at the exit, whatever ends the run.
total_start=$SECONDS
start=$SECONDS
stage_names=()
stage_times=()
current=""
summary() {
  local code=$?
  echo "== stage times"
  for i in "${!stage_names[@]}"; do
    printf '%6d s  %s\n' "${stage_times[$i]}" "${stage_names[$i]}"
  done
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
