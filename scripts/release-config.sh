# The release configuration: the one the release tests run on and the Debian package is made
# from. Installed under /usr and built with the hardening flags every Debian package is built
# with, so that the package holds exactly the programs the tests passed. Sourced by
# scripts/test.sh and scripts/package.sh from the top of the checkout. -O2 with debug information
# (stripped from the package), as Debian builds its packages; GCC 12 at -O3 warns falsely about
# overlapping copies inside std::string, which would stop a build with warnings as errors.

# What configuring it needs beyond scripts/install-deps.sh's list.
release_packages=(dpkg-dev)

configure_release() {  # build dir, further CMake options...
  local dir=$1
  shift
  local cxxflags ldflags
  cxxflags="$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CXXFLAGS)"
  cxxflags+=" $(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CPPFLAGS)"
  ldflags=$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get LDFLAGS)
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
    -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" "$@" >/dev/null
}
