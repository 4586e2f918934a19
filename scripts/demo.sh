#!/usr/bin/env bash
# Installs what is missing, builds Doraviz and starts it with a simulated board published as a
# virtual serial port, so the whole program can be tried without hardware. Press "Find..." in the
# window: the board appears as "demo-board". Closing the window stops the simulated board too.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

cmake --preset demo >/dev/null
cmake --build build/demo -j "$(nproc)" --target doraviz board-sim doraviz-cli

build/demo/sim/board-sim --name demo-board --records 250 &
sim_pid=$!
trap 'kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true' EXIT
sleep 0.5

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  build/demo/src/ui/doraviz "$@"
else
  echo "No display: running in a virtual X server (xvfb-run)."
  xvfb-run -a -s "-screen 0 1280x1024x24" build/demo/src/ui/doraviz "$@"
fi
