#!/usr/bin/env bash
# Builds the Debian package build/package/doraviz_<version>_<arch>.deb with CPack from a release
# build installed under /usr, then checks it: nothing outside /usr, no lintian error, a valid
# desktop entry and valid AppStream metadata.
#
#   scripts/package.sh              makes its own release build (build/package-build), without
#                                   the tests
#   scripts/package.sh BUILD_DIR    packages that build (configured by scripts/release-config.sh,
#                                   as scripts/test.sh does for its release stage)
source "$(dirname "$0")/lib/strict.sh"
cd "$(dirname "$0")/.."
source scripts/release-config.sh
# shellcheck source=scripts/lib/packages.sh
source scripts/lib/packages.sh
bash scripts/install-deps.sh "${release_packages[@]}" "${package_packages[@]}"

build=${1:-build/package-build}
out=build/package
if [ $# -eq 0 ]; then
  if command -v ccache >/dev/null; then
    export CMAKE_CXX_COMPILER_LAUNCHER=ccache
    export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
  fi
  echo "== package: release build for /usr"
  configure_release package-build
else
  prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
  [ "$prefix" = /usr ] || { echo "$build is not a release build for /usr" >&2; exit 1; }
fi
# shellcheck source=scripts/lib/builds.sh
source scripts/lib/builds.sh
with_tree_lock "$(basename "$build")" build_tree "$build"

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
