# shellcheck shell=bash
# What the Windows checks share, sourced from the top of the checkout: Wine found and quieted, a
# prefix, COM ports mapped to links that are re-pointed at each board's pseudo-terminal, a Wine
# server of the session's own, a virtual display with a window manager, the check that a program
# needs only Windows' own DLLs and carries its icon and version, and board-sim.

# One fixed locale, so one ANSI code page (1252): shortcut files and paths convert through it.
# Wine quiet, without the Mono and Gecko installers' prompts. Every Windows program starts through
# $wine, which lays the address space out without randomisation (scripts/lib/wine-fixed-layout.sh
# tells why); a machine that refuses that is warned here, and its programs start as they are.
wine_environment() {  # prefix folder
  export LANG=C.UTF-8 LC_ALL=C.UTF-8
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  export WINEPREFIX=$1
  wine=$PWD/scripts/lib/wine-fixed-layout.sh
  export wine
  if ! setarch "$(uname -m)" --addr-no-randomize true 2>/dev/null; then
    echo "warning: this machine refuses to run a program without address randomisation (setarch" \
      "--addr-no-randomize); Wine's programs start as they are, and about one start in several" \
      "thousand may end before the program runs (scripts/lib/wine-fixed-layout.sh)" >&2
  fi
}

wine_new_prefix() {  # log file: a prefix made afresh at $WINEPREFIX
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
  # Without 32-bit Wine this ends non-zero with a syswow64 complaint, but the prefix is made.
  "$wine" wineboot --init </dev/null >"$1" 2>&1 || true
  wineserver -w
}

wine_ensure_prefix() {  # log file
  [ -f "$WINEPREFIX/system.reg" ] || wine_new_prefix "$1"
}

# Maps each COM port to a link in FOLDER named for it in lower case (com5), pointing nowhere yet;
# the server is restarted, since it reads the ports when it starts.
wine_map_ports() {  # folder, port...
  local folder=$1 port
  shift
  for port in "$@"; do
    ln -sfn "$folder/no-board-yet" "$folder/${port,,}"
    "$wine" reg add 'HKLM\Software\Wine\Ports' /v "$port" /d "$folder/${port,,}" /f \
      </dev/null >/dev/null 2>&1
  done
  wineserver -k 2>/dev/null || true
  wineserver -w
}

# The server and Wine's background processes start here, with no pipe of ours attached: started
# later, they would inherit the pipes of the first caller and hold them open. The server stays in
# this session instead of leading one of its own: a session leader that opens a board's pty takes
# it as its terminal and is sent a hang-up (and prints all its objects) when the board goes.
# Sets wine_server_pid; returns once the server answers.
wine_start_server() {  # log file
  local device inode server
  wineserver -f -p </dev/null >"$1" 2>&1 &
  # shellcheck disable=SC2034  # read by the caller
  wine_server_pid=$!
  read -r device inode < <(stat -c '%d %i' "$WINEPREFIX")
  server=server-$(printf '%x-%x' "$device" "$inode")  # in /tmp/.wine-UID or /tmp/wine-*
  for _ in $(seq 100); do
    compgen -G "/tmp/.wine-*/$server/socket" >/dev/null && break
    compgen -G "/tmp/wine-*/$server/socket" >/dev/null && break
    sleep 0.1
  done
  "$wine" cmd /c exit </dev/null >/dev/null 2>&1 || true
}

# A virtual display for the windows, with openbox for the title bars and no key bindings of its
# own, so that Alt+Space and Alt+F4 reach the program as on Windows. Exports DISPLAY; adds the
# processes to the array named by the second argument, for the caller to end.
start_display_with_window_manager() {  # work folder, name of the caller's pid array
  local work=$1
  local -n display_pids=$2
  exec 5>"$work/display"
  Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp </dev/null >"$work/xvfb.log" 2>&1 &
  display_pids+=($!)
  exec 5>&-
  for _ in $(seq 100); do
    if [ -s "$work/display" ]; then break; fi
    sleep 0.1
  done
  DISPLAY=:$(cat "$work/display")
  export DISPLAY
  cat >"$work/openbox.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc"><keyboard></keyboard></openbox_config>
XML
  openbox --sm-disable --config-file "$work/openbox.xml" </dev/null >"$work/openbox.log" 2>&1 &
  display_pids+=($!)
  # The window manager is ready once it names itself on the root window; before that, windows
  # cannot be activated.
  for _ in $(seq 100); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then return 0; fi
    sleep 0.1
  done
  echo "the window manager did not start: $work/openbox.log" >&2
  return 1
}

# Windows' own DLLs: the system's libraries and its API sets (api-ms-win-*), nothing from MinGW or
# Qt, so a program runs from any folder.
windows_system_dlls=" advapi32 authz comdlg32 d3d9 d3d11 dwmapi dwrite dxgi gdi32 imm32 kernel32
  msvcrt netapi32 ole32 oleaut32 setupapi cfgmgr32 shcore shell32 shlwapi user32 userenv uxtheme
  version winmm ws2_32 wtsapi32 "

# The program imports only Windows' own DLLs, and carries the icon and the version.
check_windows_program() {  # program.exe, version
  local program=$1 version=$2 name dll resources
  name=$(basename "$program")
  for dll in $(x86_64-w64-mingw32-objdump -p "$program" | awk '/DLL Name:/ { print $3 }'); do
    dll=${dll,,}
    if [[ $dll != api-ms-win-* && $windows_system_dlls != *" ${dll%.dll}"[[:space:]]* ]]; then
      echo "$name needs $dll, which Windows does not have" >&2
      return 1
    fi
  done
  resources=$(x86_64-w64-mingw32-windres -i "$program" -O rc 2>/dev/null || true)
  if ! grep -q "VALUE \"FileVersion\", \"$version\"" <<<"$resources" ||
    ! grep -q "^128 14 /\* RT_GROUP_ICON" <<<"$resources"; then
    echo "$name lacks its icon or its version $version" >&2
    return 1
  fi
}

project_version() {
  sed -n 's/^project(Doraviz VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt
}

# Starts board-sim with its options, its virtual port in the folder RUNTIME, what it receives
# written to RECEIVED; sets sim_pid and sim_pty once it has printed its port.
start_board_sim() {  # runtime folder, received-bytes file, options...
  local runtime=$1 received=$2
  shift 2
  mkdir -p "$runtime"
  XDG_RUNTIME_DIR=$runtime build/release/sim/board-sim --dump-received "$received" "$@" \
    </dev/null >"$runtime/sim.out" 2>"$runtime/sim.err" &
  # shellcheck disable=SC2034  # read by the caller
  sim_pid=$!
  sim_pty=''
  for _ in $(seq 200); do
    if [ -s "$runtime/sim.out" ]; then break; fi
    sleep 0.05
  done
  read -r _ sim_pty <"$runtime/sim.out" || true
  if [ -z "$sim_pty" ]; then
    echo "board-sim did not start: $(cat "$runtime/sim.err")" >&2
    return 1
  fi
}
