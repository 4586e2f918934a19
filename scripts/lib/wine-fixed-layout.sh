#!/usr/bin/env bash
# Runs a Windows program under wine64 (its arguments are wine64's), with the address space laid out
# without randomisation; the processes Wine starts for the program inherit that layout. Every
# Windows program of the checks starts here: scripts/lib/wine.sh names this script as the wine of
# the stages, and cmake/mingw-w64-x86_64.cmake runs the cross build's tests the same way.
#
# Debian's wine64 comes without Wine's preloader, which would reserve Wine's fixed addresses before
# anything else is mapped. The loader sits at 0x7d000000, and Linux starts a program's heap at a
# random place in the gigabyte after it: once in a few thousand starts the heap covers 0x7ffe0000,
# the page where Wine must map the shared user data, and the program ends before its first
# instruction with status 1, nothing on its output, and "failed to map the shared user data:
# c0000018" among Wine's errors. Without randomisation the heap starts right after the loader, tens
# of megabytes below that page.
wine=$(command -v wine64 || true)
[ -n "$wine" ] || wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine)
# A machine that refuses the switch (a container's security profile may) starts Wine as it is:
# wine_environment (scripts/lib/wine.sh) said so once, as the stage began.
if setarch "$(uname -m)" --addr-no-randomize true 2>/dev/null; then
  exec setarch "$(uname -m)" --addr-no-randomize "$wine" "$@"
fi
exec "$wine" "$@"
