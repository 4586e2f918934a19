#!/usr/bin/env bash
# The Windows stage: cross-builds the core, the simulated board library, doraviz-cli.exe and the
# unit tests for 64-bit Windows with MinGW-w64 (warnings as errors), runs the unit tests under Wine
# through CTest, then runs doraviz-cli.exe under Wine against board-sim on a pseudo-terminal that
# Wine maps as a COM port, beside the Linux doraviz-cli against the same boards
# (tests/wine/cli_under_wine.sh). Installs what it needs when it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
stage_start=$(date +%s)

bash scripts/install-deps.sh g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev wine wine64

jobs=$(nproc)
# One fixed locale, so one ANSI code page (1252): shortcut files and paths convert through it.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
# A Wine of this build's own, quiet, without the Mono and Gecko installers' prompts.
export WINEPREFIX=$root/build/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=$(command -v wine64 || true)
[ -n "$wine" ] || wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine)
work=$root/build/wine-e2e
mkdir -p "$work"

echo "== Wine: prefix, COM5 and COM12 mapped to links re-pointed at each board"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  # Without 32-bit Wine this ends non-zero with a syswow64 complaint, but the prefix is made.
  wineboot --init </dev/null >"$work/wineboot.log" 2>&1 || true
  wineserver -w
fi
for port in com5 com12; do ln -sfn "$work/no-board-yet" "$work/$port"; done
for port in COM5 COM12; do
  "$wine" reg add 'HKLM\Software\Wine\Ports' /v "$port" /d "$work/${port,,}" /f \
    </dev/null >>"$work/wine-setup.log" 2>&1
done
wineserver -k || true  # the ports are read when the server starts
wineserver -w
# The server and Wine's background processes start here, with no pipe of ours attached: started
# later, they would inherit the pipes of the first caller and hold them open. The server stays in
# this session instead of leading one of its own: a session leader that opens a board's pty takes
# it as its terminal and is sent a hang-up (and prints all its objects) when the board goes.
wineserver -f -p </dev/null >"$work/wineserver.log" 2>&1 &
read -r prefix_device prefix_inode < <(stat -c '%d %i' "$WINEPREFIX")
server=server-$(printf '%x-%x' "$prefix_device" "$prefix_inode")  # in /tmp/.wine-UID or /tmp/wine-*
for _ in $(seq 100); do
  compgen -G "/tmp/.wine-*/$server/socket" >/dev/null && break
  compgen -G "/tmp/wine-*/$server/socket" >/dev/null && break
  sleep 0.1
done
"$wine" cmd /c exit </dev/null >/dev/null 2>&1 || true
trap 'wineserver -k 2>/dev/null || true' EXIT

echo "== Windows icon packed from the PNG pictures is the one kept"
bash src/res/make_icon.sh "$work/app_icon.ico"
cmp src/res/app_icon.ico "$work/app_icon.ico" ||
  { echo "src/res/app_icon.ico is stale: run bash src/res/make_icon.sh src/res/app_icon.ico"; exit 1; }

echo "== Linux doraviz-cli and board-sim, to compare with"
if [ ! -f build/release/CMakeCache.txt ]; then
  source scripts/release-config.sh
  bash scripts/install-deps.sh "${release_packages[@]}"
  configure_release release
fi
cmake --build build/release -j "$jobs" --target doraviz-cli board-sim

echo "== Windows cross build (MinGW-w64), warnings as errors"
cmake --preset windows >/dev/null
cmake --build build/windows -j "$jobs"
cli=build/windows/src/cli/doraviz-cli.exe
# The program needs only Windows' own DLLs, and carries its icon and version.
imports=$(x86_64-w64-mingw32-objdump -p "$cli" | awk '/DLL Name:/ { print $3 }' | tr '\n' ' ')
for dll in $imports; do
  case "${dll,,}" in
    kernel32.dll | advapi32.dll | msvcrt.dll | user32.dll) ;;
    *) echo "doraviz-cli.exe needs $dll, which Windows does not have"; exit 1 ;;
  esac
done
resources=$(x86_64-w64-mingw32-windres -i "$cli" -O rc 2>/dev/null || true)
version=$(sed -n 's/^project(Doraviz VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
grep -q "VALUE \"FileVersion\", \"$version\"" <<<"$resources" &&
  grep -q "^128 14 /\* RT_GROUP_ICON" <<<"$resources" ||
  { echo "doraviz-cli.exe lacks its icon or its version $version"; exit 1; }

echo "== unit tests under Wine"
ctest --test-dir build/windows --output-on-failure --timeout 300 -j "$jobs" -L unit

echo "== doraviz-cli.exe under Wine against board-sim"
WINE=$wine WIN_CLI=$root/$cli LINUX_CLI=$root/build/release/src/cli/doraviz-cli \
  BOARD_SIM=$root/build/release/sim/board-sim WORK=$work bash tests/wine/cli_under_wine.sh

echo "== Windows stage passed in $(($(date +%s) - stage_start)) s"
