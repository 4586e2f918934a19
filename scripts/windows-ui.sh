#!/usr/bin/env bash
# The Windows build of the windows, the last part of the Windows stage (scripts/windows.sh).
# Takes the static Qt for Windows from scripts/qt-windows.sh, which builds it the first time on a
# machine (some 70 CPU-minutes) and reuses its cache after that.
#
#  1. Cross-builds doraviz.exe, doraviz-cli.exe and the window tests against that Qt (MinGW-w64,
#     warnings as errors) in build/windows-ui, and checks that the programs import only Windows'
#     own DLLs and carry their icon and version.
#  2. Runs the window tests under Wine through CTest, offscreen, and reads their JUnit results.
#  3. Builds the installer build/package/doraviz-VERSION-x64.msi with wixl from
#     dist/windows/doraviz.wxs, and tries it under Wine in a fresh prefix: a silent install, the
#     files, the Start-menu shortcut and the Add/Remove Programs entry, the installed
#     doraviz-cli.exe, an upgrade over an older build of the same product, the refusal of that
#     older build over the newer one, and an uninstall that leaves nothing behind.
#  4. Starts doraviz.exe under Wine, Xvfb and a window manager against board-sim mapped as COM5:
#     Find... finds the board, choosing it asks its status, Retrieve Data writes through Windows'
#     save dialog the same bytes as the Linux doraviz-cli from the same board, Manage... opens,
#     About opens from the system menu; screenshots of the main window and of Manage Board go to
#     build/wine-ui/.
#
# Usage: scripts/windows-ui.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
stage_start=$(date +%s)

[ $# -eq 0 ] || { echo "usage: $0"; exit 2; }

bash scripts/install-deps.sh g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev wine wine64 \
  fonts-dejavu-core fonts-wine wixl msitools xvfb openbox x11-utils xdotool imagemagick
qt=$(bash scripts/qt-windows.sh | tail -n 1)

jobs=$(nproc)
version=$(sed -n 's/^project(Doraviz VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
build=$root/build/windows-ui
work=$root/build/wine-ui
mkdir -p "$work"
# One fixed locale, so one ANSI code page (1252), as in scripts/windows.sh.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
# Wine quiet, without the Mono and Gecko installers' prompts; a prefix of this stage's own.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX=$root/build/wine-ui-prefix
wine=$(command -v wine64 || true)
[ -n "$wine" ] || wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine)

new_prefix() {  # a prefix made afresh at $WINEPREFIX
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
  # Without 32-bit Wine this ends non-zero with a syswow64 complaint, but the prefix is made.
  wineboot --init </dev/null >"$work/wineboot.log" 2>&1 || true
  wineserver -w
}
trap 'wineserver -k 2>/dev/null || true' EXIT
[ -f "$WINEPREFIX/system.reg" ] || new_prefix

echo "== Windows cross build of the windows (MinGW-w64, static Qt), warnings as errors"
DORAVIZ_QT_WINDOWS=$qt cmake --preset windows-ui >/dev/null
window_tests=()
for source in tests/ui/*_test.cpp; do window_tests+=("$(basename "$source" .cpp)"); done
cmake --build "$build" -j "$jobs" --target doraviz doraviz-cli "${window_tests[@]}"

# Windows' own DLLs: the system's libraries and its API sets (api-ms-win-*), nothing from MinGW or
# Qt, so the programs run from any folder.
system_dlls=" advapi32 authz comdlg32 d3d9 d3d11 dwmapi dwrite dxgi gdi32 imm32 kernel32 msvcrt
  netapi32 ole32 oleaut32 shcore shell32 shlwapi user32 userenv uxtheme version winmm ws2_32
  wtsapi32 "
for program in "$build/src/ui/doraviz.exe" "$build/src/cli/doraviz-cli.exe"; do
  name=$(basename "$program")
  for dll in $(x86_64-w64-mingw32-objdump -p "$program" | awk '/DLL Name:/ { print $3 }'); do
    dll=${dll,,}
    [[ $dll == api-ms-win-* || $system_dlls == *" ${dll%.dll}"[[:space:]]* ]] ||
      { echo "$name needs $dll, which Windows does not have"; exit 1; }
  done
  resources=$(x86_64-w64-mingw32-windres -i "$program" -O rc 2>/dev/null || true)
  grep -q "VALUE \"FileVersion\", \"$version\"" <<<"$resources" &&
    grep -q "^128 14 /\* RT_GROUP_ICON" <<<"$resources" ||
    { echo "$name lacks its icon or its version $version"; exit 1; }
done
echo "doraviz.exe and doraviz-cli.exe: Windows' own DLLs only, icon and version $version"

echo "== window tests under Wine"
results_stamp=$work/window-tests.stamp
touch "$results_stamp"
ctest --test-dir "$build" --output-on-failure --timeout 300 -j "$jobs" -L ui
# CTest judged by the exit codes; the JUnit files tell what ran. Each test program must have
# written its own during this run, and none may hold a failure.
count() { sed -n "s/.* $1=\"\([0-9]*\)\".*/\1/p" <<<"$summary"; }
total=0 skipped=0
for test in "${window_tests[@]}"; do
  file=$build/tests/$test.junit.xml
  [ "$file" -nt "$results_stamp" ] || { echo "$test wrote no results"; exit 1; }
  summary=$(grep -m1 -o '<testsuite [^>]*>' "$file")
  [ "$(count failures)" = 0 ] && [ "$(count errors)" = 0 ] && [ "$(count tests)" -gt 0 ] ||
    { echo "$test: $summary"; exit 1; }
  total=$((total + $(count tests))) skipped=$((skipped + $(count skipped)))
  awk -F'"' '/<testcase / { name = $2 } /<skipped / { print "  skipped " name ": " $2 }' "$file" |
    perl -pe 's/&#x([0-9A-Fa-f]+);/chr hex $1/ge; s/&apos;/\x27/g; s/&quot;/"/g; s/&amp;/&/g'
done
echo "window tests: $total cases, $((total - skipped)) passed, $skipped skipped"

echo "== installer"
package_dir=$root/build/package
msi=$package_dir/doraviz-$version-x64.msi
staging=$work/staging
rm -rf "$staging"
mkdir -p "$staging" "$package_dir"
for program in "$build/src/ui/doraviz.exe" "$build/src/cli/doraviz-cli.exe"; do
  x86_64-w64-mingw32-strip -o "$staging/$(basename "$program")" "$program"
done
make_msi() {  # version, output
  # wixl takes the files' paths relative to the folder it runs in, never absolute.
  wixl -a x64 -D Version="$1" -D BinDir="${staging#"$root"/}" -D IconFile=src/res/app_icon.ico \
    -o "$2" dist/windows/doraviz.wxs
}
make_msi "$version" "$msi"
# The older build: the same product one minor version lower.
IFS=. read -r major minor _ <<<"$version"
if ((minor > 0)); then old_version=$major.$((minor - 1)); else old_version=$((major - 1)).99; fi
old_msi=$work/doraviz-$old_version-x64.msi
make_msi "$old_version" "$old_msi"
echo "$msi ($(du -h "$msi" | cut -f1)); $old_msi for the upgrade"

echo "== installer under Wine, in a fresh prefix"
export WINEPREFIX=$work/msi-prefix
new_prefix
drive_c=$WINEPREFIX/drive_c
installed=$drive_c/Program\ Files/Doraviz
(cd "$drive_c" && find . | sort) >"$work/files-before.txt"
product_code() { msiinfo export "$1" Property | tr -d '\r' | awk '$1 == "ProductCode" { print $2 }'; }
upgrade_code=$(msiinfo export "$msi" Property | tr -d '\r' | awk '$1 == "UpgradeCode" { print $2 }')
new_code=$(product_code "$msi")
old_code=$(product_code "$old_msi")
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
reg_value() {  # key, name: the value's data, or nothing
  "$wine" reg query "$1" /v "$2" </dev/null 2>/dev/null | tr -d '\r' |
    awk -v name="$2" '$1 == name { sub(/^ *[^ ]+ +[^ ]+ +/, ""); print }'
}
key_exists() { "$wine" reg query "$1" </dev/null >/dev/null 2>&1; }
# A GUID as the installer's keys spell it: each group's characters reversed, the last two groups
# pair by pair.
packed() {
  local g=${1//[\{\}-]/} out="" i
  out+=$(rev <<<"${g:0:8}")$(rev <<<"${g:8:4}")$(rev <<<"${g:12:4}")
  for ((i = 16; i < 32; i += 2)); do out+=${g:i+1:1}${g:i:1}; done
  echo "$out"
}
runs=0
msiexec() {  # /i or /x, package: quiet, its log in $work/msiexec-N.log ($log)
  runs=$((runs + 1))
  log=$work/msiexec-$runs.log
  "$wine" msiexec "$1" "$(winepath -w "$2")" /qn /l*v "$(winepath -w "$log")" </dev/null
}

check_installed() {  # product code, version
  local code=$1 shown=$2 arp="$uninstall_key\\$1" menu shortcut icon
  for file in doraviz.exe doraviz-cli.exe; do
    cmp -s "$staging/$file" "$installed/$file" || { echo "$file not installed as built"; exit 1; }
  done
  [ "$(reg_value "$arp" DisplayName)" = Doraviz ] &&
    [ "$(reg_value "$arp" DisplayVersion)" = "$shown" ] &&
    [ "$(reg_value "$arp" Publisher)" = Zodirazov ] ||
    { echo "Add/Remove Programs entry of $code:"; "$wine" reg query "$arp" </dev/null; exit 1; }
  # The entry's icon is the product's icon, which the installer keeps for it.
  icon=$(reg_value "HKLM\\Software\\Classes\\Installer\\Products\\$(packed "$code")" ProductIcon)
  [ -n "$icon" ] && cmp -s "$(winepath -u "$icon")" src/res/app_icon.ico ||
    { echo "Add/Remove Programs shows no Doraviz icon (ProductIcon '$icon')"; exit 1; }
  # Wine's installer puts a per-machine shortcut into the user's Start menu (it has no all-users
  # Programs folder yet); wherever the installer's ProgramMenuFolder is, the shortcut must be.
  menu=$(sed -n 's/^Property(S): ProgramMenuFolder = //p' "$log" | tr -d '\r' | head -n1)
  shortcut=$(winepath -u "${menu}Doraviz.lnk")
  [ -f "$shortcut" ] || { echo "no Start-menu shortcut at $menu"; exit 1; }
  # The link's target is stored in the system's code page, its icon in UTF-16.
  strings -a "$shortcut" | grep -qxF 'C:\Program Files\Doraviz\doraviz.exe' &&
    strings -a -el "$shortcut" | grep -qF "$icon" ||
    { echo "the shortcut does not start doraviz.exe with the icon:"; strings -a "$shortcut"
      strings -a -el "$shortcut"; exit 1; }
  # The installed command-line companion runs from its folder and says its version.
  local said
  said=$("$wine" 'C:\Program Files\Doraviz\doraviz-cli.exe' --version </dev/null | tr -d '\r')
  [ "$said" = "doraviz-cli $version" ] || { echo "installed doraviz-cli says '$said'"; exit 1; }
}

products_of_upgrade_code() {
  "$wine" reg query "HKLM\\Software\\Classes\\Installer\\UpgradeCodes\\$(packed "$upgrade_code")" \
    </dev/null 2>/dev/null | tr -d '\r' | awk 'NF >= 2 && $2 == "REG_SZ" { print $1 }' | sort
}

rm -f "$work"/msiexec-*.log
msiexec /i "$old_msi"
check_installed "$old_code" "$old_version"
[ "$(products_of_upgrade_code)" = "$(packed "$old_code")" ] ||
  { echo "the older build is not the one product of its upgrade code"; exit 1; }
echo "installed $old_version: files, shortcut, Add/Remove Programs entry, doraviz-cli.exe runs"

msiexec /i "$msi"
check_installed "$new_code" "$version"
[ "$(products_of_upgrade_code)" = "$(packed "$new_code")" ] && ! key_exists "$uninstall_key\\$old_code" ||
  { echo "the older build is still registered after the upgrade"; exit 1; }
echo "upgraded to $version: the older build removed, one entry left"

if msiexec /i "$old_msi"; then
  echo "the older build installed over the newer one"; exit 1
fi
log=$work/msiexec-2.log  # the newer build's install
check_installed "$new_code" "$version"
echo "the older build refused over $version, which stays"

msiexec /x "$msi"
wineserver -w
(cd "$drive_c" && find . | sort) >"$work/files-after.txt"
# The prefix holds the files it held before the first install. Aside: Wine's own temporary files,
# and the installer's cache folder C:\windows\Installer, which Windows always has and Wine makes
# at the first install (what is in it still counts).
left=$(diff "$work/files-before.txt" "$work/files-after.txt" | grep '^[<>]' |
  grep -v -x -E '[<>] \./users/[^/]+/Temp/.*|> \./windows/Installer' || true)
[ -z "$left" ] || { echo "the uninstall left files behind:"; echo "$left"; exit 1; }
for key in "$uninstall_key\\$new_code" "$uninstall_key\\$old_code" \
  "HKLM\\Software\\Classes\\Installer\\Products\\$(packed "$new_code")" \
  "HKLM\\Software\\Classes\\Installer\\UpgradeCodes\\$(packed "$upgrade_code")" \
  'HKLM\Software\Zodirazov'; do
  ! key_exists "$key" || { echo "the uninstall left $key"; exit 1; }
done
echo "uninstalled: no file, shortcut or registry key left"
wineserver -k 2>/dev/null || true

echo "== doraviz.exe under Wine and a window manager, against board-sim on COM5"
if [ ! -f build/release/CMakeCache.txt ]; then
  source scripts/release-config.sh
  bash scripts/install-deps.sh "${release_packages[@]}"
  configure_release release
fi
cmake --build build/release -j "$jobs" --target board-sim
export WINEPREFIX=$root/build/wine-ui-prefix
e2e=$work/e2e
rm -rf "$e2e"
mkdir -p "$e2e/runtime"
# COM5 is a link that is pointed at the board's pseudo-terminal, as in scripts/windows.sh.
ln -sfn "$e2e/no-board-yet" "$e2e/com5"
"$wine" reg add 'HKLM\Software\Wine\Ports' /v COM5 /d "$e2e/com5" /f </dev/null >/dev/null 2>&1
wineserver -k 2>/dev/null || true  # the ports are read when the server starts
wineserver -w

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wineserver -k 2>/dev/null || true
}
trap cleanup EXIT
# A server of this session's, with no pipe of ours, as scripts/windows.sh explains.
wineserver -f -p </dev/null >"$e2e/wineserver.log" 2>&1 &
pids+=($!)
exec 5>"$e2e/display"
Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp </dev/null >"$e2e/xvfb.log" 2>&1 &
pids+=($!)
exec 5>&-
for _ in $(seq 100); do [ -s "$e2e/display" ] && break; sleep 0.1; done
DISPLAY=:$(cat "$e2e/display")
export DISPLAY
# A window manager for the title bars, with no key bindings of its own, so that Alt+Space and
# Alt+F4 reach the program as on Windows.
cat >"$e2e/openbox.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc"><keyboard></keyboard></openbox_config>
XML
openbox --sm-disable --config-file "$e2e/openbox.xml" </dev/null >"$e2e/openbox.log" 2>&1 &
pids+=($!)
# The window manager is ready once it names itself on the root window; before that, windows
# cannot be activated.
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done

XDG_RUNTIME_DIR=$e2e/runtime build/release/sim/board-sim --type 1Q --records 3 \
  --dump-received "$e2e/board-received" </dev/null >"$e2e/sim.out" 2>"$e2e/sim.err" &
sim=$!
pids+=("$sim")
for _ in $(seq 200); do [ -s "$e2e/sim.out" ] && break; sleep 0.05; done
read -r _ sim_pty <"$e2e/sim.out"
ln -sfn "$sim_pty" "$e2e/com5"

(cd "$e2e" && exec "$wine" "$build/src/ui/doraviz.exe" </dev/null >doraviz.out 2>doraviz.err) &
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
  import -window root "$work/screen-at-failure.png" 2>/dev/null &&
    echo "the screen: $work/screen-at-failure.png"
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
# Find... (the key after the port list, which has the focus); the probe runs before its window
# shows. OK fills the port list with COM5 and asks the board for its status line.
xdotool key Tab space
await "Find Boards" shown '^Find Boards$'
xdotool key Return
await "Find Boards closed" hidden '^Find Boards$'
xdotool windowactivate --sync "$main"

# Retrieve Data: Windows' own save dialog (Wine's) takes the file's name, the upload runs on the
# worker and ends in the "Upload complete" box.
windows_csv=$e2e/records-from-windows.csv
xdotool key alt+r
await "the save dialog" untitled_shown
# The dialog opens with the keys in its file name box.
xdotool type --delay 20 "$(winepath -w "$windows_csv")"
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
sleep 1  # the status exchange has ended once the window takes keys; let it paint
import -frame -window "$manage" "$work/doraviz-manage-board.png"
xdotool key Escape
await "Manage Board closed" hidden '^Manage Board$'
xdotool windowactivate --sync "$main"

# The About entry, last in the window's system menu, which the program added to Windows' own.
# The menu opens once the status exchange has ended (both run on the window's thread); keys sent
# before it shows would go to the window.
xdotool key alt+space
await "the system menu" untitled_shown
xdotool key Up Return
await "the About box" shown '^About Doduvazur$'
xdotool key Return
await "the About box closed" hidden '^About Doduvazur$'
sleep 1  # let the main window repaint where the box was
import -frame -window "$main" "$work/doraviz-main-window.png"
xdotool key alt+F4
gone() { ! kill -0 "$app" 2>/dev/null; }
await "the end of the program after Alt+F4" gone
kill -TERM "$sim"
wait "$sim" || true
windows_received=$(cat "$e2e/board-received")

# The same board, the same upload from the Linux command line: the file's bytes must agree.
linux_csv=$e2e/records-from-linux.csv
XDG_RUNTIME_DIR=$e2e/runtime build/release/sim/board-sim --type 1Q --records 3 \
  --dump-received "$e2e/board-received-linux" </dev/null >"$e2e/sim-linux.out" 2>"$e2e/sim-linux.err" &
sim=$!
pids+=("$sim")
for _ in $(seq 200); do [ -s "$e2e/sim-linux.out" ] && break; sleep 0.05; done
read -r _ linux_pty <"$e2e/sim-linux.out"
build/release/src/cli/doraviz-cli retrieve "$linux_pty" "$linux_csv" >"$e2e/cli-linux.out"
kill -TERM "$sim"
wait "$sim" || true
cmp "$windows_csv" "$linux_csv" ||
  { echo "doraviz.exe wrote other bytes than the Linux doraviz-cli:"; diff <(od -c "$windows_csv") \
      <(od -c "$linux_csv") | head -n 20; exit 1; }
linux_received=$(cat "$e2e/board-received-linux")
# The probe of Find Boards, the status query of the chosen port, then the upload, byte for byte
# what the Linux command line sent.
[ "$windows_received" = "a#b#${linux_received}" ] ||
  { echo "the board received: $(od -c <<<"$windows_received"), Linux sent $(od -c <<<"$linux_received")"
    exit 1; }
echo "main window shown; Find found COM5, the status was asked; Retrieve Data wrote the bytes the"
echo "Linux doraviz-cli writes ($(wc -c <"$windows_csv") bytes); Manage Board opened; About opened"
echo "from the system menu"
echo "screenshots: $work/doraviz-main-window.png, $work/doraviz-manage-board.png"
cleanup
pids=()

echo "== Windows stage of the windows passed in $(($(date +%s) - stage_start)) s"
