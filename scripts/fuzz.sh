#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer, and runs
# each for a fixed time (DORAVIZ_FUZZ_SECONDS, 20 by default) from a copy of its seed corpus in
# tests/fuzz/corpus. Fails on any crash, sanitizer report, leak, or input that runs past its time
# limit; the input that did it is kept in build/fuzz/artifacts.
source "$(dirname "$0")/lib/strict.sh"
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh clang libclang-rt-14-dev

seconds=${DORAVIZ_FUZZ_SECONDS:-20}
# A target for each tests/fuzz/NAME_fuzz.cpp, seeded from tests/fuzz/corpus/NAME.
targets=()
for source in tests/fuzz/*_fuzz.cpp; do
  name=$(basename "$source" _fuzz.cpp)
  [ -d "tests/fuzz/corpus/$name" ] || { echo "$source has no seeds in tests/fuzz/corpus/$name"; exit 1; }
  targets+=("$name")
done

echo "== fuzz build (clang, AddressSanitizer + UndefinedBehaviorSanitizer)"
cmake --preset fuzz >/dev/null
cmake --build build/fuzz -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

artifacts=build/fuzz/artifacts
mkdir -p "$artifacts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for target in "${targets[@]}"; do
  echo "== fuzz_$target, ${seconds} s"
  # The fuzzer adds what it finds to its corpus: a copy, so the repository's seeds stay as they are.
  cp -r "tests/fuzz/corpus/$target" "$work/$target"
  ASAN_OPTIONS=abort_on_error=1:detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "build/fuzz/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=5 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/$target-" \
    "$work/$target" 2>"$work/$target.log" || {
      tail -n 60 "$work/$target.log"
      echo "fuzz_$target failed; the input is in $artifacts"
      exit 1
    }
  grep -E "^(stat::number_of_executed_units|stat::new_units_added)" "$work/$target.log" || true
done
echo "== fuzzing found nothing"
