#!/usr/bin/env bash
# Builds the Debian package build/package/doraviz_<version>_<arch>.deb with CPack from a release
# build installed under /usr, then checks it: nothing outside /usr, no lintian error, a valid
# desktop entry and valid AppStream metadata.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh dpkg-dev file gzip lintian desktop-file-utils appstream

build=build/package-build
out=build/package
if command -v ccache >/dev/null; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
fi
# The hardening flags every Debian package is built with.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)

echo "== package: release build for /usr"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
  -DDORAVIZ_BUILD_TESTS=OFF -DDORAVIZ_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"

echo "== package: cpack"
rm -rf "$out" "$build/cpack"
mkdir -p "$out"
(cd "$build" && cpack -G DEB -B "$PWD/cpack" >/dev/null)
cp "$build"/cpack/doraviz_*.deb "$out/"
deb=$(echo "$out"/doraviz_*.deb)
dpkg-deb --field "$deb" Package Version Architecture Section Priority Depends

echo "== package: checks"
outside=$(dpkg-deb --contents "$deb" | awk '{ print $6 }' | grep -v -e '^\./$' -e '^\./usr/' || true)
if [ -n "$outside" ]; then
  echo "files outside /usr:" >&2
  echo "$outside" >&2
  exit 1
fi
lintian --fail-on error --info "$deb"
contents=$(mktemp -d)
trap 'rm -rf "$contents"' EXIT
dpkg-deb --extract "$deb" "$contents"
desktop-file-validate "$contents"/usr/share/applications/*.desktop
appstreamcli validate --no-net "$contents"/usr/share/metainfo/*.metainfo.xml
echo "== package: $deb"
