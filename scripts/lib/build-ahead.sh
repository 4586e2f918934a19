#!/usr/bin/env bash
# Run by scripts/test.sh in the background, at a low priority, once the release build is done:
# builds the trees of the stages named, in their order, while the foreground runs the tests of
# earlier ones. A build that fails here is left for its stage, which builds it again and says why.
#
#   bash scripts/lib/build-ahead.sh STAGE...
source "$(dirname "$0")/strict.sh"
cd "$(dirname "$0")/../.."
# shellcheck source=scripts/lib/builds.sh
source scripts/lib/builds.sh

for stage in "$@"; do
  echo "== ahead: $stage"
  case $stage in
    asan) build_preset asan || true ;;
    tsan) build_preset tsan unit_tests || true ;;
    fuzz) bash scripts/fuzz.sh --build-only || true ;;
    windows-cli) bash scripts/windows.sh --build-only || true ;;
    windows-ui) bash scripts/windows-ui.sh --build-only || true ;;
    *) ;;  # nothing to build ahead: shellcheck, release (built already), package, qt-windows
  esac
done
echo "== ahead: done"
