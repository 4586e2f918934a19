#!/usr/bin/env bash
# The Windows stage: cross-builds the core, the simulated board library, doraviz-cli.exe and the
# unit tests for 64-bit Windows with MinGW-w64 (warnings as errors), runs the unit tests under Wine
# through CTest, then runs doraviz-cli.exe under Wine against board-sim on a pseudo-terminal that
# Wine maps as a COM port, beside the Linux doraviz-cli against the same boards
# (tests/wine/cli_under_wine.sh). Installs what it needs when it is missing.
#
#   scripts/windows.sh               all of it
#   scripts/windows.sh --build-only  the builds alone (scripts/test.sh runs them ahead)
source "$(dirname "$0")/lib/strict.sh"
cd "$(dirname "$0")/.."
root=$PWD
stage_start=$(date +%s)
# shellcheck source=scripts/lib/builds.sh
source scripts/lib/builds.sh
build_only_option "$@"

# shellcheck source=scripts/lib/packages.sh
source scripts/lib/packages.sh
bash scripts/install-deps.sh "${windows_cli_packages[@]}"

echo "== Linux doraviz-cli and board-sim, to compare with"
build_release doraviz-cli board-sim

echo "== Windows cross build (MinGW-w64), warnings as errors"
build_preset windows
$build_only && exit 0

jobs=$(nproc)
# shellcheck source=scripts/lib/wine.sh
source scripts/lib/wine.sh
wine_environment "$root/build/wine-prefix"  # a prefix of this stage's own
work=$root/build/wine-e2e
mkdir -p "$work"

echo "== Wine: prefix, COM5 and COM12 mapped to links re-pointed at each board"
wine_ensure_prefix "$work/wineboot.log"
wine_map_ports "$work" COM5 COM12
wine_start_server "$work/wineserver.log"
trap 'wineserver -k 2>/dev/null || true' EXIT

echo "== Windows icon packed from the PNG pictures is the one kept"
bash src/res/make_icon.sh "$work/app_icon.ico"
cmp src/res/app_icon.ico "$work/app_icon.ico" ||
  { echo "src/res/app_icon.ico is stale: run bash src/res/make_icon.sh src/res/app_icon.ico"; exit 1; }

cli=build/windows/src/cli/doraviz-cli.exe
check_windows_program "$cli" "$(project_version)"

echo "== unit tests under Wine"
ctest --test-dir build/windows --output-on-failure --timeout 300 -j "$jobs" -L unit

echo "== doraviz-cli.exe under Wine against board-sim"
WINE=$wine WIN_CLI=$root/$cli LINUX_CLI=$root/build/release/src/cli/doraviz-cli \
  BOARD_SIM=$root/build/release/sim/board-sim WORK=$work bash tests/wine/cli_under_wine.sh

echo "== Windows stage passed in $(($(date +%s) - stage_start)) s"
