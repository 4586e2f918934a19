#!/usr/bin/env bash
# The installer under Wine, in a fresh prefix: a silent install of an older build of the same
# product, its files, its Start-menu shortcut and Add/Remove Programs entry, the install folder on
# the system PATH and the installed doraviz-cli.exe; the upgrade to this build, after which exactly
# one product is registered and the folder is on the PATH once; the older build refused over this
# one; and an uninstall that leaves no file, shortcut, registry key or PATH entry.
#
# Expects from scripts/windows-ui.sh: VERSION and OLD_VERSION, MSI and OLD_MSI (their packages),
# STAGING (the programs as packed) and WORK (a folder of its own). Run from the top of the checkout.
source "$(dirname "$0")/../../scripts/lib/strict.sh"
cd "$(dirname "$0")/../.."
: "${VERSION:?}" "${OLD_VERSION:?}" "${MSI:?}" "${OLD_MSI:?}" "${STAGING:?}" "${WORK:?}"
version=$VERSION old_version=$OLD_VERSION msi=$MSI old_msi=$OLD_MSI staging=$STAGING work=$WORK

# shellcheck source=scripts/lib/wine.sh
source scripts/lib/wine.sh
wine_environment "$work/msi-prefix"
trap 'wineserver -k 2>/dev/null || true' EXIT
wine_new_prefix "$work/msi-wineboot.log"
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
# The system PATH (Wine names the value "PATH", Windows "Path"), and how many of its entries name
# the install folder.
system_path() {
  "$wine" reg query 'HKLM\System\CurrentControlSet\Control\Session Manager\Environment' \
    /v PATH </dev/null 2>/dev/null | tr -d '\r' |
    awk 'toupper($1) == "PATH" { sub(/^ *[^ ]+ +[^ ]+ +/, ""); print }'
}
# An entry may end in a backslash: a folder property ([INSTALLDIR]) always does.
path_entries() {
  system_path | tr ';' '\n' | sed 's/\\$//' | grep -c -i -x -F 'C:\Program Files\Doraviz' || true
}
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
  "$wine" msiexec "$1" "$("$wine" winepath -w "$2")" /qn /l*v "$("$wine" winepath -w "$log")" \
    </dev/null
}

check_installed() {  # product code, version
  local code=$1 shown=$2 arp="$uninstall_key\\$1" menu shortcut icon
  for file in doraviz.exe doraviz-cli.exe; do
    cmp -s "$staging/$file" "$installed/$file" || { echo "$file not installed as built"; exit 1; }
  done
  if [ "$(reg_value "$arp" DisplayName)" != Doraviz ] ||
    [ "$(reg_value "$arp" DisplayVersion)" != "$shown" ] ||
    [ "$(reg_value "$arp" Publisher)" != Zodirazov ]; then
    echo "Add/Remove Programs entry of $code:"
    "$wine" reg query "$arp" </dev/null
    exit 1
  fi
  # The entry's icon is the product's icon, which the installer keeps for it.
  icon=$(reg_value "HKLM\\Software\\Classes\\Installer\\Products\\$(packed "$code")" ProductIcon)
  if [ -z "$icon" ] || ! cmp -s "$("$wine" winepath -u "$icon")" src/res/app_icon.ico; then
    echo "Add/Remove Programs shows no Doraviz icon (ProductIcon '$icon')"
    exit 1
  fi
  # Wine's installer puts a per-machine shortcut into the user's Start menu (it has no all-users
  # Programs folder yet); wherever the installer's ProgramMenuFolder is, the shortcut must be.
  menu=$(sed -n 's/^Property(S): ProgramMenuFolder = //p' "$log" | tr -d '\r' | head -n1)
  shortcut=$("$wine" winepath -u "${menu}Doraviz.lnk")
  [ -f "$shortcut" ] || { echo "no Start-menu shortcut at $menu"; exit 1; }
  # The link's target is stored in the system's code page, its icon in UTF-16.
  if ! strings -a "$shortcut" | grep -qxF 'C:\Program Files\Doraviz\doraviz.exe' ||
    ! strings -a -el "$shortcut" | grep -qF "$icon"; then
    echo "the shortcut does not start doraviz.exe with the icon:"
    strings -a "$shortcut"
    strings -a -el "$shortcut"
    exit 1
  fi
  # The install folder is on the system PATH once, so doraviz-cli runs from any command prompt.
  local entries
  entries=$(path_entries)
  if [ "$entries" != 1 ]; then
    echo "the install folder is on the system PATH $entries times: $(system_path)"
    exit 1
  fi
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
echo "installed $old_version: files, shortcut, Add/Remove Programs entry, PATH, doraviz-cli.exe runs"

msiexec /i "$msi"
check_installed "$new_code" "$version"
if [ "$(products_of_upgrade_code)" != "$(packed "$new_code")" ] ||
  key_exists "$uninstall_key\\$old_code"; then
  echo "the older build is still registered after the upgrade"
  exit 1
fi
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
[ "$(path_entries)" = 0 ] || { echo "the uninstall left the install folder on the PATH"; exit 1; }
echo "uninstalled: no file, shortcut, registry key or PATH entry left"
wineserver -k 2>/dev/null || true
