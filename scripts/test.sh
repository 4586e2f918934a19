#!/usr/bin/env bash
# Installs what is missing, builds warning-free and runs every test: once in a release build, once
# under AddressSanitizer and UndefinedBehaviorSanitizer, the worker tests under ThreadSanitizer,
# then the Windows stages (the command line, then the windows and the installer), the Debian package
# made from the release build, and the fuzz targets.
# Prints the time of every stage and the total at its end, also when a stage fails.
#
#   scripts/test.sh           everything, as CI runs it
#   scripts/test.sh --quick   the release build and its tests only, for everyday work
set -euo pipefail
cd "$(dirname "$0")/.."
quick=false
case "${1:-}" in
  --quick) quick=true ;;
  "") ;;
  *) echo "usage: scripts/test.sh [--quick]" >&2; exit 2 ;;
esac

source scripts/release-config.sh
bash scripts/install-deps.sh "${release_packages[@]}"

jobs=$(nproc)
run_suite() {  # build dir, ctest options...
  local dir=$1
  shift
  ctest --test-dir "$dir" --output-on-failure --timeout 300 -j "$jobs" "$@"
}

# Stage timing: `stage NAME` ends the stage before it; the summary comes at the exit.
total_start=$SECONDS
stage_names=()
stage_times=()
stage_name=""
stage_start=$SECONDS
end_stage() {
  [ -n "$stage_name" ] || return 0
  stage_names+=("$stage_name")
  stage_times+=($((SECONDS - stage_start)))
  stage_name=""
}
stage() {
  end_stage
  stage_name=$1
  stage_start=$SECONDS
  echo "== $1"
}
summary() {
  local code=$?
  end_stage
  echo "== stage times"
  for i in "${!stage_names[@]}"; do
    printf '%6d s  %s\n' "${stage_times[$i]}" "${stage_names[$i]}"
  done
  printf '%6d s  total (%s)\n' $((SECONDS - total_start)) "$([ $code -eq 0 ] && echo passed || echo FAILED)"
}
trap summary EXIT

stage "release build, warnings as errors"
configure_release release
cmake --build build/release -j "$jobs"
run_suite build/release
$quick && exit 0

stage "AddressSanitizer + UndefinedBehaviorSanitizer"
cmake --preset asan >/dev/null
cmake --build build/asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite build/asan

stage "ThreadSanitizer (the core and its workers)"
cmake --preset tsan >/dev/null
cmake --build build/tsan -j "$jobs" --target unit_tests
TSAN_OPTIONS=halt_on_error=1 run_suite build/tsan -L unit

stage "Windows: cross build, unit and end-to-end tests under Wine"
bash scripts/windows.sh

stage "Qt for Windows: built once on a machine, then taken from its cache"
bash scripts/qt-windows.sh >/dev/null

stage "Windows: doraviz.exe, the window tests and the installer under Wine"
bash scripts/windows-ui.sh

stage "Debian package from the release build: validate, install, run, remove"
bash scripts/package-check.sh build/release

stage "libFuzzer targets, 20 s each"
bash scripts/fuzz.sh
