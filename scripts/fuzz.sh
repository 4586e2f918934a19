#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer, and runs
# each for a fixed time (DORAVIZ_FUZZ_SECONDS, 20 by default) from a copy of its seed corpus in
# tests/fuzz/corpus. Fails on any crash, sanitizer report, leak, or input that runs past its time
# limit; the input that did it is kept in build/fuzz/artifacts. Each target is one process on one
# core, so as many run at once as there are cores: each still fuzzes for its whole time.
#
#   scripts/fuzz.sh               build and run
#   scripts/fuzz.sh --build-only  the build alone (scripts/test.sh runs it ahead)
source "$(dirname "$0")/lib/strict.sh"
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib/builds.sh
source scripts/lib/builds.sh
build_only_option "$@"

# shellcheck source=scripts/lib/packages.sh
source scripts/lib/packages.sh
bash scripts/install-deps.sh "${fuzz_packages[@]}"

seconds=${DORAVIZ_FUZZ_SECONDS:-20}
# A target for each tests/fuzz/NAME_fuzz.cpp, seeded from tests/fuzz/corpus/NAME.
targets=()
for source in tests/fuzz/*_fuzz.cpp; do
  name=$(basename "$source" _fuzz.cpp)
  [ -d "tests/fuzz/corpus/$name" ] || { echo "$source has no seeds in tests/fuzz/corpus/$name"; exit 1; }
  targets+=("$name")
done

echo "== fuzz build (clang, AddressSanitizer + UndefinedBehaviorSanitizer)"
build_preset fuzz "${targets[@]/#/fuzz_}"
$build_only && exit 0

artifacts=build/fuzz/artifacts
mkdir -p "$artifacts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fuzz() {  # target: runs it, its output in $work/TARGET.log
  local target=$1
  # The fuzzer adds what it finds to its corpus: a copy, so the repository's seeds stay as they are.
  cp -r "tests/fuzz/corpus/$target" "$work/$target"
  ASAN_OPTIONS=abort_on_error=1:detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "build/fuzz/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=5 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/$target-" \
    "$work/$target" 2>"$work/$target.log"
}

# The targets in batches of one per core; each batch's results in the order of its targets.
cores=$(nproc)
failed=()
for ((first = 0; first < ${#targets[@]}; first += cores)); do
  batch=("${targets[@]:first:cores}")
  pids=()
  for target in "${batch[@]}"; do
    echo "== fuzz_$target, ${seconds} s"
    fuzz "$target" &
    pids+=($!)
  done
  for i in "${!batch[@]}"; do
    target=${batch[$i]}
    if wait "${pids[$i]}"; then
      echo "fuzz_$target:"
      grep -E "^(stat::number_of_executed_units|stat::new_units_added)" "$work/$target.log" || true
    else
      tail -n 60 "$work/$target.log"
      echo "fuzz_$target failed; the input is in $artifacts"
      failed+=("$target")
    fi
  done
done
if ((${#failed[@]})); then
  echo "== fuzzing found faults in: ${failed[*]}"
  exit 1
fi
echo "== fuzzing found nothing"
