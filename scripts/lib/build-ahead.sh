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
  build_for_stage "$stage" || true
done
echo "== ahead: done"
