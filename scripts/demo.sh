#!/usr/bin/env bash
# Installs what is missing, builds Doraviz and starts it with a simulated board published as a
# virtual serial port, so the whole program can be tried without hardware. Press "Find..." in the
# window: the board appears as "demo-board". Closing the window stops the simulated board too.
#
#   scripts/demo.sh [QT OPTIONS]   the window, with the board
#   scripts/demo.sh --smoke        builds, starts the board and the window offscreen, checks that
#                                  both came up and that the board is listed, and ends them
source "$(dirname "$0")/lib/strict.sh"
cd "$(dirname "$0")/.."
smoke=false
if [ "${1:-}" = --smoke ]; then
  smoke=true
  shift
fi
bash scripts/install-deps.sh

cmake --preset demo >/dev/null
cmake --build build/demo -j "$(nproc)" --target doraviz board-sim doraviz-cli

work=$(mktemp -d)
build/demo/sim/board-sim --name demo-board --records 250 >"$work/board" &
sim_pid=$!
trap 'kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
# board-sim prints "LINK PTY" once its port is published: on a busy machine that can take longer
# than the window takes to start, and a Find before it would come back empty.
link=''
for _ in $(seq 200); do
  read -r link _ <"$work/board" || true
  if [ -n "$link" ] || ! kill -0 "$sim_pid" 2>/dev/null; then break; fi
  sleep 0.05
done
[ -n "$link" ] || { echo "board-sim did not publish its port" >&2; exit 1; }

if $smoke; then
  ports=$(build/demo/src/cli/doraviz-cli ports)
  grep -qxF "$link" <<<"$ports" ||
    { echo "demo-board ($link) is not among the listed ports: $ports" >&2; exit 1; }
  QT_QPA_PLATFORM=offscreen build/demo/src/ui/doraviz "$@" </dev/null &
  app=$!
  sleep 3
  kill -0 "$app" || { echo "the window ended on its own" >&2; exit 1; }
  kill "$app"
  wait "$app" || true
  echo "demo: the board is listed as $link and the window started"
elif [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  build/demo/src/ui/doraviz "$@"
else
  echo "No display: running in a virtual X server (xvfb-run)."
  echo "The window is open there, where nothing shows it; it runs until you press Ctrl-C here."
  echo "To check the demo without a display instead: scripts/demo.sh --smoke"
  xvfb-run -a -s "-screen 0 1280x1024x24" build/demo/src/ui/doraviz "$@"
fi
