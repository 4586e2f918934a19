# shellcheck shell=bash
# What each script installs beyond scripts/install-deps.sh's own list, sourced from the top of the
# checkout. One place, so that scripts/test.sh can install what all its stages need in one apt run
# before the first stage: the builds it runs ahead in the background then never meet apt at work.
# shellcheck disable=SC2034  # read by the scripts that source this file

mingw_packages=(g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev)
windows_cli_packages=("${mingw_packages[@]}" wine wine64)
windows_ui_packages=("${windows_cli_packages[@]}" fonts-dejavu-core fonts-wine wixl msitools xvfb
                     openbox x11-utils xdotool imagemagick)
qt_windows_packages=("${mingw_packages[@]}" dpkg-dev qt6-base-dev qt6-base-dev-tools time)
fuzz_packages=(clang libclang-rt-14-dev)
package_packages=(file gzip lintian desktop-file-utils appstream)
package_check_packages=(xvfb xauth x11-utils bash-completion)
# Real terminal programs on a port for the end-to-end port-lock tests (each skips without its
# program): screen makes the terminal exclusive with TIOCEXCL, minicom (in a tmux session) leaves a
# UUCP lock file.
port_holder_packages=(screen minicom tmux)
