#!/usr/bin/env bash
# Time from starting the program to its main window shown on the screen: the Linux doraviz and
# doraviz.exe under Wine, side by side on one Xvfb display with openbox, each started RUNS times in
# turn (so a busy moment of the machine falls on both). Prints each one's minimum, median and
# maximum in milliseconds and the ratio of the medians. A started Wine server is kept between runs,
# as it is on a desktop where Wine has run once. The moment the window is shown is taken by
# window-shown (bench/x11), which the display's own events wake: xdotool's --sync looks only every
# half second, so every figure it gave was a multiple of about 0.5 s.
#
# Usage: bench/window_startup.sh [RUNS]   (after scripts/test.sh or scripts/windows-ui.sh built
# them; a program not built is left out)
source "$(dirname "$0")/../scripts/lib/strict.sh"
cd "$(dirname "$0")/.."
root=$PWD
runs=${1:-7}
linux=$root/build/release/src/ui/doraviz
windows=$root/build/windows-ui/src/ui/doraviz.exe
shown=$root/build/release/bench/window-shown
[ -x "$shown" ] || { echo "$shown is not built (cmake --build build/release --target window-shown)"; exit 1; }
for program in "$linux" "$windows"; do
  [ -f "$program" ] || echo "$program is not built: left out"
done
[ -f "$linux" ] || [ -f "$windows" ] || exit 1
export LANG=C.UTF-8 LC_ALL=C.UTF-8 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX=$root/build/wine-ui-prefix
wine=$root/scripts/lib/wine-fixed-layout.sh  # as the Windows stages start their programs
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

exec 5>"$work/display"
Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
pids+=($!)
exec 5>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
DISPLAY=:$(cat "$work/display")
export DISPLAY
openbox --sm-disable </dev/null >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
if [ -f "$windows" ]; then
  wineserver -k 2>/dev/null || true  # a server left by another run would keep its own settings
  wineserver -p </dev/null >/dev/null 2>&1
  "$wine" cmd /c exit </dev/null >/dev/null 2>&1 || true
fi

# The milliseconds from starting the command to its main window shown; window-shown ends the
# program and waits for its window to go, so the next run does not find it.
shown_after() { "$shown" Doduvazur "$@" </dev/null 2>/dev/null; }

linux_times=() windows_times=()
for _ in $(seq "$runs"); do
  [ ! -f "$linux" ] || linux_times+=("$(shown_after "$linux")")
  [ ! -f "$windows" ] || windows_times+=("$(shown_after "$wine" "$windows")")
done
stats() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END {
  printf "min %5d  median %5d  max %5d ms", v[1], v[int((NR + 1) / 2)], v[NR] }'; }
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
echo "main window shown after start, $runs runs each (load $(cut -d' ' -f1-3 /proc/loadavg)):"
[ ${#linux_times[@]} -eq 0 ] || echo "  Linux doraviz (Xvfb)        $(stats "${linux_times[@]}")"
[ ${#windows_times[@]} -eq 0 ] || echo "  doraviz.exe under Wine      $(stats "${windows_times[@]}")"
[ ${#linux_times[@]} -eq 0 ] || [ ${#windows_times[@]} -eq 0 ] ||
  awk -v w="$(median "${windows_times[@]}")" -v l="$(median "${linux_times[@]}")" \
    'BEGIN { printf "  Wine / Linux, medians: %.1f\n", w / l }'
