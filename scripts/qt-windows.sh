#!/usr/bin/env bash
# Builds a static Qt 6 for 64-bit Windows with MinGW-w64 from Debian's own qt6-base source, for the
# Windows build of the windows (src/ui), and keeps it in a cache outside the clone:
#   ${DORAVIZ_QT_CACHE:-/var/cache/doraviz}/qt6-windows-<hash>
# The hash covers what decides the result: the qt6-base source version (the one of the installed
# qt6-base-dev, whose moc, rcc and uic serve as host tools and must match), the MinGW compiler and
# runtime packages, the configure options below, the patches in scripts/qt-windows/patches and the
# toolchain file. A cached Qt is used as it is, so a second run takes seconds.
#
# The recipe:
# - apt-get source qt6-base at the installed version (a deb-src entry mirroring the system's deb
#   entries is added when apt knows no source), Debian's own patches applied on unpacking, then
#   ours from scripts/qt-windows/patches (none is needed now: the switches below do it).
# - CMake + Ninja with cmake/mingw-w64-x86_64.cmake, static, Release (no debug info), no examples,
#   tests or benchmarks, host tools from /usr.
# - Off: OpenGL (INPUT_opengl=no, which also drops the dynamic-GL code of the windows plugin),
#   Vulkan, D-Bus, Network, Sql, PrintSupport, Concurrent, Xml, ICU, zstd, JPEG, GIF, pkg-config,
#   androiddeployqt (Debian's source builds it when cross-compiling).
# - Off: tablet events. Debian's source leaves out src/3rdparty/wintab, which the windows plugin's
#   Wintab support needs; the windows get no tablets (pens still work as a mouse).
# - Direct2D stays on, so Gui keeps the DirectWrite font engine that the windows plugin uses, but
#   direct2d1_1 is off, so the separate direct2d platform plugin is not built.
# - zlib, libpng, PCRE2, FreeType, HarfBuzz and double-conversion are Qt's bundled copies, so a
#   program needs no DLL beyond Windows' own, whatever MinGW libraries are installed.
# - -Os, and the features no code of ours reaches off (the options below say which).
# That gives Core, Gui, Widgets and Test, the windows, offscreen and minimal platform plugins and
# the windowsvista style, with no patch to Qt. 15 CPU-minutes on a fast core, three times that on
# a slow one (the recipe without -Os and the features took 19 and 56), and some 2.5 GB of build
# space; the installed Qt is about 100 MB.
#
# The installed tree holds absolute paths, so Qt is installed straight into its cache folder, and the
# stamp file is written last: a folder without it is an interrupted build, and is built again.
# An interrupted build resumes where it stopped (the work folder beside the cache is kept until the
# install succeeded). Parallel jobs: DORAVIZ_QT_JOBS, nproc by default.
#
# Prints the prefix on the last line of standard output (everything else goes to standard error):
#   qt=$(bash scripts/qt-windows.sh | tail -n 1)
#   cmake ... -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
#     -DQT_CHAINLOAD_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake"
# (Qt's toolchain file adds the prefix to the find root; CMAKE_PREFIX_PATH alone is not searched,
# as our toolchain looks for packages under the MinGW root only.) A static Qt links in only the
# windows platform plugin: a program run offscreen also needs
#   qt_import_plugins(TARGET INCLUDE Qt6::QOffscreenIntegrationPlugin)
# With --print-prefix it only prints the prefix, and exits 1 when that Qt is not built yet. With
# --fetch it only gets and unpacks the source (and adds the deb-src entry it needs), so that
# scripts/test.sh can be done with apt before it starts the build in the background.
source "$(dirname "$0")/lib/strict.sh"
cd "$(dirname "$0")/.."
root=$PWD
exec 3>&1 1>&2

print_only=false fetch_only=false
case "${1:-}" in
  "") ;;
  --print-prefix) print_only=true ;;
  --fetch) fetch_only=true ;;
  *) echo "usage: $0 [--print-prefix | --fetch]"; exit 2 ;;
esac

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

# shellcheck source=scripts/lib/packages.sh
source scripts/lib/packages.sh
$print_only || bash scripts/install-deps.sh "${qt_windows_packages[@]}"

source_version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev)
toolchain=$root/cmake/mingw-w64-x86_64.cmake
patches=()
for p in scripts/qt-windows/patches/*.patch; do [ -e "$p" ] && patches+=("$p"); done

options=(
  -G Ninja
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_SHARED_LIBS=OFF
  -DQT_HOST_PATH=/usr
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
  -DINPUT_opengl=no -DFEATURE_opengl=OFF -DFEATURE_vulkan=OFF
  -DFEATURE_dbus=OFF -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_printsupport=OFF
  -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_androiddeployqt=OFF
  -DFEATURE_zstd=OFF -DFEATURE_icu=OFF -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF
  -DFEATURE_pkg_config=OFF
  -DFEATURE_tabletevent=OFF
  -DFEATURE_direct2d1_1=OFF
  -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_pcre2=OFF
  -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_system_doubleconversion=OFF
  # Optimised for size (-Os) rather than Qt's -O3 for Core and Gui and -O2 for the rest: the
  # windows draw a few dialogs, so speed there is not felt, while the compile takes a tenth less
  # processor time and doraviz.exe is smaller.
  -DFEATURE_optimize_size=ON
  # What no code of ours reaches (src/ui, tests/ui): text-document readers and writers beyond plain
  # and HTML text, PDF, QMovie, QPicture, images beyond PNG, BMP, ICO and XPM (the styles' own
  # pictures), session management, the tray, TUIO touch, the undo framework, graphics view and
  # effects, dialogs we never show, widgets we never use, kinetic scrolling and gestures, What's
  # This, time zones (times are local, formatted by the core), shared memory and system
  # semaphores, two proxy models and the compiled-in MIME database (the native file dialogs filter
  # by pattern). QMainWindow, QToolBar, QDockWidget, QInputDialog and QTabWidget stay: Widgets and
  # the windowsvista style build them whatever the switches say.
  -DFEATURE_textmarkdownreader=OFF -DFEATURE_textmarkdownwriter=OFF -DFEATURE_textodfwriter=OFF
  -DFEATURE_pdf=OFF -DFEATURE_movie=OFF -DFEATURE_picture=OFF
  -DFEATURE_imageformat_ppm=OFF -DFEATURE_imageformat_xbm=OFF
  -DFEATURE_sessionmanager=OFF -DFEATURE_systemtrayicon=OFF -DFEATURE_tuiotouch=OFF
  -DFEATURE_undocommand=OFF -DFEATURE_undostack=OFF -DFEATURE_undogroup=OFF -DFEATURE_undoview=OFF
  -DFEATURE_graphicsview=OFF -DFEATURE_graphicseffect=OFF
  -DFEATURE_colordialog=OFF -DFEATURE_fontdialog=OFF -DFEATURE_wizard=OFF
  -DFEATURE_errormessage=OFF -DFEATURE_progressdialog=OFF
  -DFEATURE_calendarwidget=OFF -DFEATURE_datetimeedit=OFF -DFEATURE_dial=OFF
  -DFEATURE_lcdnumber=OFF -DFEATURE_splashscreen=OFF -DFEATURE_mdiarea=OFF -DFEATURE_toolbox=OFF
  -DFEATURE_textbrowser=OFF -DFEATURE_keysequenceedit=OFF -DFEATURE_commandlinkbutton=OFF
  -DFEATURE_fontcombobox=OFF -DFEATURE_syntaxhighlighter=OFF -DFEATURE_columnview=OFF
  -DFEATURE_datawidgetmapper=OFF
  -DFEATURE_scroller=OFF -DFEATURE_gestures=OFF -DFEATURE_effects=OFF -DFEATURE_whatsthis=OFF
  -DFEATURE_timezone=OFF -DFEATURE_sharedmemory=OFF -DFEATURE_systemsemaphore=OFF
  -DFEATURE_transposeproxymodel=OFF -DFEATURE_concatenatetablesproxymodel=OFF
  -DFEATURE_mimetype_database=OFF
)

recipe() {
  echo "qt6-base $source_version"
  dpkg-query -W -f='${Package} ${Version}\n' g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
  x86_64-w64-mingw32-g++-posix --version | head -n 1
  printf '%s\n' "${options[@]}"
  for p in "${patches[@]}"; do sha256sum "$p"; done
  echo "toolchain $(sha256sum <"$toolchain" | cut -d' ' -f1)"
}
hash=$(recipe | sha256sum | cut -c1-16)
cache=${DORAVIZ_QT_CACHE:-/var/cache/doraviz}
prefix=$cache/qt6-windows-$hash
stamp=$prefix/doraviz-qt.stamp

if $print_only; then
  echo "$prefix" >&3
  [ -f "$stamp" ] || { echo "Qt for Windows is not built yet: run $0"; exit 1; }
  exit 0
fi

mkdir -p "$cache"
exec 9>"$prefix.lock"
flock 9  # another run building the same Qt: wait for it, then take its result
if [ -f "$stamp" ]; then
  echo "Qt for Windows: $prefix (cached)"
  echo "$prefix" >&3
  exit 0
fi

start=$(date +%s)
work=$cache/qt6-windows-$hash.work
src=$work/src
build=$work/build
mkdir -p "$work"
echo "Qt for Windows: building qt6-base $source_version into $prefix; logs in $work"
# Compiled afresh, not through the compiler cache the other builds use: the result is cached whole,
# and its processor time is measured.
unset CMAKE_CXX_COMPILER_LAUNCHER
# Nothing in the build should need Wine, but the toolchain names it: keep it off the user's prefix.
export WINEPREFIX=$work/wine WINEDEBUG=-all

# Adds a deb-src entry for the archives, suites, components and keys of the system's deb entries,
# so that the source is the one the installed packages were built from.
add_deb_src_entry() {
  local deb822=() f
  for f in /etc/apt/sources.list.d/debian.sources /etc/apt/sources.list.d/ubuntu.sources; do
    if [ -f "$f" ]; then deb822+=("$f"); fi
  done
  if ((${#deb822[@]})); then
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /(^|\n)Types:[^\n]*deb/ { sub(/Types:[^\n]*/, "Types: deb-src"); print }' "${deb822[@]}" |
      $sudo tee /etc/apt/sources.list.d/doraviz-deb-src.sources >/dev/null
  elif [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list |
      $sudo tee /etc/apt/sources.list.d/doraviz-deb-src.list >/dev/null
  else
    echo "apt has no deb-src entry for qt6-base and no deb entry to make one from" >&2
    exit 1
  fi
}

if [ ! -f "$src/.doraviz-patched" ]; then
  if ! apt-get source --print-uris "qt6-base=$source_version" >/dev/null 2>&1; then
    add_deb_src_entry
    $sudo apt-get update -qq
  fi
  rm -rf "$work/download" "$src"
  mkdir -p "$work/download"
  (cd "$work/download" &&
     apt-get source -qq --download-only -o APT::Sandbox::User=root "qt6-base=$source_version" &&
     dpkg-source --no-check -x ./*.dsc "$src" >"$work/unpack.log")
  unpacked=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version)
  [ "$unpacked" = "$source_version" ] ||
    { echo "apt gave qt6-base $unpacked, not $source_version"; exit 1; }
  for p in "${patches[@]}"; do
    echo "applying $p"
    patch -d "$src" -p1 --batch --forward --quiet <"$p"
  done
  rm -rf "$work/download"
  touch "$src/.doraviz-patched"
fi
$fetch_only && exit 0

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$src" -B "$build" "${options[@]}" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_INSTALL_PREFIX="$prefix" >"$work/configure.log" 2>&1 ||
    { tail -n 60 "$work/configure.log"; echo "Qt configure failed: $work/configure.log"; exit 1; }
fi
jobs=${DORAVIZ_QT_JOBS:-$(nproc)}
echo "building with $jobs jobs"
# The processor time of the build is kept beside the installed Qt (the trimming above is measured
# by it).
/usr/bin/time -v -o "$work/build-time.txt" cmake --build "$build" -j "$jobs" >"$work/build.log" 2>&1 ||
  { grep -B2 -A20 -m5 'FAILED:' "$work/build.log" | head -n 120; tail -n 20 "$work/build.log"
    echo "Qt build failed: $work/build.log"; exit 1; }

rm -rf "$prefix"
cmake --install "$build" >"$work/install.log" 2>&1 ||
  { tail -n 40 "$work/install.log"; echo "Qt install failed: $work/install.log"; exit 1; }
cpu=$(awk -F': ' '/User time|System time/ { s += $2 } END { printf "%.1f", s / 60 }' "$work/build-time.txt")
cp "$work/build-time.txt" "$prefix/doraviz-qt-build-time.txt"
recipe >"$stamp"
rm -rf "$work"
echo "Qt for Windows built in $(($(date +%s) - start)) s ($cpu CPU-minutes to compile): $prefix"
echo "$prefix" >&3
