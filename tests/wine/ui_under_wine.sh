#!/usr/bin/env bash
# doraviz.exe under Wine, Xvfb and a window manager, against board-sim mapped as COM5, driven with
# xdotool as an operator would: Find... finds the board, choosing it asks its status, Retrieve Data
# writes through Windows' save dialog the same bytes as the Linux doraviz-cli from a board of the
# same configuration, Manage... opens, About opens from the system menu, Alt+F4 ends the program.
# Screenshots of the main window and of Manage Board go to WORK.
#
# Expects from scripts/windows-ui.sh: DORAVIZ_EXE, WORK, and the Linux release build's board-sim
# and doraviz-cli; WINEPREFIX a prefix made for the windows. Run from the top of the checkout.
source "$(dirname "$0")/../../scripts/lib/strict.sh"
cd "$(dirname "$0")/../.."
: "${DORAVIZ_EXE:?}" "${WORK:?}" "${WINEPREFIX:?}"
work=$WORK

# shellcheck source=scripts/lib/wine.sh
source scripts/lib/wine.sh
wine_environment "$WINEPREFIX"
e2e=$work/e2e
rm -rf "$e2e"
mkdir -p "$e2e"
# COM5 is a link that is pointed at the board's pseudo-terminal, as in scripts/windows.sh.
wine_map_ports "$e2e" COM5

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wineserver -k 2>/dev/null || true
}
trap cleanup EXIT
# The display first: the server's first program starts Wine's desktop process, which takes the
# graphics driver from the DISPLAY it finds then, and every window later goes through it.
start_display_with_window_manager "$e2e" pids
wine_start_server "$e2e/wineserver.log"
pids+=("$wine_server_pid")

start_board_sim "$e2e/runtime-windows" "$e2e/board-received" --type 1Q --records 3
sim=$sim_pid
pids+=("$sim")
ln -sfn "$sim_pty" "$e2e/com5"

(cd "$e2e" && exec "$wine" "$DORAVIZ_EXE" </dev/null >doraviz.out 2>doraviz.err) &
app=$!
pids+=("$app")
# Waits until the command succeeds. Bounded, so a program that never gets there fails the stage
# instead of holding it.
await() {  # what is awaited, command...
  local what=$1
  shift
  for _ in $(seq 600); do
    "$@" && return 0
    kill -0 "$app" 2>/dev/null || break
    sleep 0.2
  done
  echo "doraviz.exe: $what never came; it said:"
  grep -v ':fixme:\|EnableNonClientDpiScaling' "$e2e/doraviz.err" || true
  echo "windows shown:"
  for id in $(xdotool search --onlyvisible --name '' 2>/dev/null || true); do
    echo "  '$(xdotool getwindowname "$id" 2>/dev/null)'"
  done
  if import -window root "$work/screen-at-failure.png" 2>/dev/null; then
    echo "the screen: $work/screen-at-failure.png"
  fi
  exit 1
}
shown() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
hidden() { ! shown "$1"; }
# A menu is a window of the program's with no title, and so is Wine's save dialog.
untitled_shown() {
  local id
  for id in $(xdotool search --onlyvisible --classname '^doraviz\.exe$' 2>/dev/null || true); do
    [ -n "$(xdotool getwindowname "$id" 2>/dev/null)" ] || return 0
  done
  return 1
}
await "the main window" shown '^Doduvazur'
main=$(xdotool search --onlyvisible --name '^Doduvazur' | head -n1)
xdotool windowactivate --sync "$main"
# Find... (the key after the port list, which has the focus); the probe starts as its window
# shows, and OK pressed before it has ended closes the window once every port has answered. The
# port list then holds COM5, whose board is asked for its status line on a worker: the buttons
# that start an operation stay off until it has come (half a second; more under Wine's load).
xdotool key Tab space
await "Find Boards" shown '^Find Boards$'
xdotool key Return
await "Find Boards closed" hidden '^Find Boards$'
sleep 2
xdotool windowactivate --sync "$main"

# Retrieve Data: Windows' own save dialog (Wine's) takes the file's name, the upload runs on the
# worker and ends in the "Upload complete" box.
windows_csv=$e2e/records-from-windows.csv
xdotool key alt+r
await "the save dialog" untitled_shown
# The dialog opens with the keys in its file name box.
xdotool type --delay 20 "$("$wine" winepath -w "$windows_csv")"
xdotool key Return
await "Upload complete" shown '^Upload complete$'
xdotool key Return
await "the Upload complete box closed" hidden '^Upload complete$'
xdotool windowactivate --sync "$main"

# Manage...: the window shows the status line the main window holds.
xdotool key alt+m
await "Manage Board" shown '^Manage Board$'
manage=$(xdotool search --onlyvisible --name '^Manage Board$' | head -n1)
xdotool windowactivate --sync "$manage"
sleep 1  # let it paint
import -frame -window "$manage" "$work/doraviz-manage-board.png"
xdotool key Escape
await "Manage Board closed" hidden '^Manage Board$'
xdotool windowactivate --sync "$main"

# The About entry, last in the window's system menu, which the program added to Windows' own.
# Keys sent before the menu shows would go to the window.
xdotool key alt+space
await "the system menu" untitled_shown
xdotool key Up Return
await "the About box" shown '^About Doduvazur$'
xdotool key Return
await "the About box closed" hidden '^About Doduvazur$'
sleep 1  # let the main window repaint where the box was
import -frame -window "$main" "$work/doraviz-main-window.png"

# All Boards...: the dialog probes every listed port and asks each board its status as it opens.
# The button has no access key: it is clicked where the window lays it out (Wine's fonts are the
# same on every run).
xdotool mousemove --window "$main" 422 545 click 1
await "All Boards" shown '^All Boards$'
all_boards=$(xdotool search --onlyvisible --name '^All Boards$' | head -n1)
xdotool windowactivate --sync "$all_boards"
sleep 2  # the probe and the status query of COM5
import -frame -window "$all_boards" "$work/doraviz-all-boards.png"
xdotool key Escape
await "All Boards closed" hidden '^All Boards$'
xdotool windowactivate --sync "$main"
xdotool key alt+F4
gone() { ! kill -0 "$app" 2>/dev/null; }
await "the end of the program after Alt+F4" gone
kill -TERM "$sim"
wait "$sim" || true
windows_received=$(cat "$e2e/board-received")

# The same board, the same upload from the Linux command line: the file's bytes must agree.
linux_csv=$e2e/records-from-linux.csv
start_board_sim "$e2e/runtime-linux" "$e2e/board-received-linux" --type 1Q --records 3
sim=$sim_pid
pids+=("$sim")
linux_pty=$sim_pty
build/release/src/cli/doraviz-cli retrieve "$linux_pty" "$linux_csv" >"$e2e/cli-linux.out"
kill -TERM "$sim"
wait "$sim" || true
if ! cmp "$windows_csv" "$linux_csv"; then
  echo "doraviz.exe wrote other bytes than the Linux doraviz-cli:"
  diff <(od -c "$windows_csv") <(od -c "$linux_csv") | head -n 20
  exit 1
fi
linux_received=$(cat "$e2e/board-received-linux")
# The probe of Find Boards, then the status query of the chosen port and the upload, byte for byte
# what the Linux command line sent (it asks the status before an upload too), then All Boards'
# probe and status query.
if [ "$windows_received" != "a#${linux_received}a#b#" ]; then
  echo "the board received: $(od -c <<<"$windows_received"), Linux sent $(od -c <<<"$linux_received")"
  exit 1
fi
echo "main window shown; Find found COM5, the status was asked; Retrieve Data wrote the bytes the"
echo "Linux doraviz-cli writes ($(wc -c <"$windows_csv") bytes); Manage Board opened; About opened"
echo "from the system menu; All Boards found the board and asked its status"
echo "screenshots: $work/doraviz-main-window.png, $work/doraviz-manage-board.png,"
echo "  $work/doraviz-all-boards.png"
cleanup
pids=()
