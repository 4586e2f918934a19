#!/usr/bin/env bash
# The Windows build of the windows, the last part of the Windows stage (scripts/windows.sh).
# Takes the static Qt for Windows from scripts/qt-windows.sh, which builds it the first time on a
# machine and reuses its cache after that.
#
#  1. Cross-builds doraviz.exe, doraviz-cli.exe and the window tests against that Qt (MinGW-w64,
#     warnings as errors) in build/windows-ui, and checks that the programs import only Windows'
#     own DLLs and carry their icon and version.
#  2. Runs the window tests under Wine through CTest, offscreen, and reads their JUnit results.
#  3. Builds the installer build/package/doraviz-VERSION-x64.msi with wixl from
#     dist/windows/doraviz.wxs, and an older build of the same product for the upgrade, then tries
#     them under Wine (tests/wine/msi_under_wine.sh).
#  4. Runs doraviz.exe under Wine, Xvfb and a window manager against board-sim
#     (tests/wine/ui_under_wine.sh).
#
#   scripts/windows-ui.sh               all of it
#   scripts/windows-ui.sh --build-only  the builds alone (scripts/test.sh runs them ahead)
source "$(dirname "$0")/lib/strict.sh"
cd "$(dirname "$0")/.."
root=$PWD
stage_start=$(date +%s)
# shellcheck source=scripts/lib/builds.sh
source scripts/lib/builds.sh
build_only_option "$@"

# shellcheck source=scripts/lib/packages.sh
source scripts/lib/packages.sh
bash scripts/install-deps.sh "${windows_ui_packages[@]}"
qt=$(bash scripts/qt-windows.sh | tail -n 1)
build=$root/build/windows-ui

echo "== Windows cross build of the windows (MinGW-w64, static Qt), warnings as errors"
window_tests=()
# A window's end-to-end test runs against board-sim on a pseudo-terminal: POSIX only.
for source in tests/ui/*_test.cpp; do
  [[ $source == *_e2e_test.cpp ]] || window_tests+=("$(basename "$source" .cpp)")
done
DORAVIZ_QT_WINDOWS=$qt build_preset windows-ui doraviz doraviz-cli "${window_tests[@]}"
echo "== board-sim and doraviz-cli for Linux, for the window's run against a board"
build_release board-sim doraviz-cli
$build_only && exit 0

# shellcheck source=scripts/lib/wine.sh
source scripts/lib/wine.sh
jobs=$(nproc)
version=$(project_version)
work=$root/build/wine-ui
mkdir -p "$work"
wine_environment "$root/build/wine-ui-prefix"  # a prefix of this stage's own
trap 'wineserver -k 2>/dev/null || true' EXIT
wine_ensure_prefix "$work/wineboot.log"

for program in "$build/src/ui/doraviz.exe" "$build/src/cli/doraviz-cli.exe"; do
  check_windows_program "$program" "$version"
done
# Each program carries its application manifest (resource 1 of type RT_MANIFEST), which starts
# it as the user who runs it.
for program in "$build/src/ui/doraviz.exe" "$build/src/cli/doraviz-cli.exe"; do
  resources=$(x86_64-w64-mingw32-windres -i "$program" -O rc)
  grep -qE '^1 24( |$)' <<<"$resources" || { echo "$program carries no application manifest"; exit 1; }
  x86_64-w64-mingw32-windres -i "$program" -O res -o "$work/manifest-check.res"
  grep -aq 'level="asInvoker"' "$work/manifest-check.res" ||
    { echo "$program: its manifest does not ask to run asInvoker"; exit 1; }
done
echo "doraviz.exe and doraviz-cli.exe: Windows' own DLLs only, icon, version $version, manifest"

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
  if [ "$(count failures)" != 0 ] || [ "$(count errors)" != 0 ] || [ "$(count tests)" -eq 0 ]; then
    echo "$test: $summary"
    exit 1
  fi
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
  # wixl has no Environment element: the install folder's PATH entry is its table's one row, and
  # the actions that write and remove it go where Windows' own sequence has them.
  msibuild "$2" -i dist/windows/system_path.idt \
    -q "INSERT INTO InstallExecuteSequence (Action, Sequence) VALUES ('RemoveEnvironmentStrings', 3300)" \
    -q "INSERT INTO InstallExecuteSequence (Action, Sequence) VALUES ('WriteEnvironmentStrings', 5200)"
}
make_msi "$version" "$msi"
# The older build: the same product one minor version lower.
IFS=. read -r major minor _ <<<"$version"
if ((minor > 0)); then old_version=$major.$((minor - 1)); else old_version=$((major - 1)).99; fi
old_msi=$work/doraviz-$old_version-x64.msi
make_msi "$old_version" "$old_msi"
echo "$msi ($(du -h "$msi" | cut -f1)); $old_msi for the upgrade"

echo "== installer under Wine, in a fresh prefix"
VERSION=$version OLD_VERSION=$old_version MSI=$msi OLD_MSI=$old_msi STAGING=$staging \
  WORK=$work bash tests/wine/msi_under_wine.sh

echo "== doraviz.exe under Wine and a window manager, against board-sim on COM5"
wine_environment "$root/build/wine-ui-prefix"
DORAVIZ_EXE=$build/src/ui/doraviz.exe WORK=$work bash tests/wine/ui_under_wine.sh

echo "== Windows stage of the windows passed in $(($(date +%s) - stage_start)) s"
