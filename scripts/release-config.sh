# shellcheck shell=bash
# The release configuration (the presets "release" and "package-build" of CMakePresets.json): the
# one the release tests run on and the Debian package is made from. Installed under /usr and built
# with the hardening flags every Debian package is built with, so that the package holds exactly
# the programs the tests passed. The presets take those flags from the environment, which
# configure_release fills from dpkg-buildflags. Sourced by the scripts from the top of the
# checkout. -O2 with debug information (stripped from the package), as Debian builds its packages;
# GCC 12 at -O3 warns falsely about overlapping copies inside std::string, which would stop a build
# with warnings as errors.

# What configuring it needs beyond scripts/install-deps.sh's list.
# shellcheck disable=SC2034  # read by the scripts that source this file
release_packages=(dpkg-dev)

configure_release() {  # preset (release, package-build), further CMake options...
  local preset=$1
  shift
  DORAVIZ_RELEASE_CXXFLAGS="$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CXXFLAGS)"
  DORAVIZ_RELEASE_CXXFLAGS+=" $(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CPPFLAGS)"
  DORAVIZ_RELEASE_LDFLAGS=$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get LDFLAGS)
  DORAVIZ_RELEASE_CXXFLAGS=$DORAVIZ_RELEASE_CXXFLAGS DORAVIZ_RELEASE_LDFLAGS=$DORAVIZ_RELEASE_LDFLAGS \
    cmake --preset "$preset" "$@" >/dev/null
}
