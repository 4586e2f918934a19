#!/usr/bin/env bash
# Installs what is missing, builds warning-free and runs every test: once in a release build, once
# under AddressSanitizer and UndefinedBehaviorSanitizer, and the worker tests under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)
run_suite() {  # build dir, ctest options...
  local dir=$1
  shift
  ctest --test-dir "$dir" --output-on-failure --timeout 300 -j "$jobs" "$@"
}

echo "== release build, warnings as errors"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDORAVIZ_WERROR=ON >/dev/null
cmake --build build/release -j "$jobs"
run_suite build/release

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDORAVIZ_WERROR=ON \
  -DDORAVIZ_SANITIZE=address,undefined -DDORAVIZ_BUILD_BENCH=OFF >/dev/null
cmake --build build/asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite build/asan

echo "== ThreadSanitizer (the core and its workers)"
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDORAVIZ_WERROR=ON \
  -DDORAVIZ_SANITIZE=thread -DDORAVIZ_BUILD_UI=OFF -DDORAVIZ_BUILD_BENCH=OFF >/dev/null
cmake --build build/tsan -j "$jobs" --target unit_tests
TSAN_OPTIONS=halt_on_error=1 run_suite build/tsan -L unit

echo "== Windows: cross build, unit and end-to-end tests under Wine"; bash scripts/windows.sh

echo "== Debian package: build, validate, install, run, remove"; bash scripts/package-check.sh

echo "== libFuzzer targets, 20 s each"; bash scripts/fuzz.sh
