# The Debian package, made by `cpack -G DEB` (scripts/package.sh) from the install rules:
# build/package/doraviz_<version>_<arch>.deb, its dependencies read from the programs' libraries.
set(CPACK_PACKAGE_NAME doraviz)
set(CPACK_PACKAGE_VENDOR "Doraviz developers")
set(CPACK_PACKAGE_CONTACT "Doraviz developers <maintainers@doraviz.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "field tool for data-collection boards on a serial port")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # doraviz_1.4_amd64.deb
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
# The extended description, after the summary that CPack puts before it. CPack indents each line
# by one blank and marks the empty line between the paragraphs with " .".
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Doraviz works a data-collection board attached to the computer by a serial
port. It finds the boards on the serial ports, reads a board's status (type,
firmware version, stored records and capacity), downloads the stored records
into a CSV file, loads, edits and sends the board's table of species
shortcuts, and replaces the board's firmware while tracing the exchange.

The package holds the desktop program doraviz, the command-line tool
doraviz-cli, which runs the same board operations from scripts, and
board-sim, a simulated board on a pseudo-terminal for trying the tools
without hardware.")

include(CPack)
