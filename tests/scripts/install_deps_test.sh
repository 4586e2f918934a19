#!/usr/bin/env bash
# scripts/install-deps.sh against fake dpkg-query, apt-get and sudo: it installs exactly the
# packages that are missing, and a run that goes well prints no line saying "failed" (the checks
# it makes are meant to fail for a missing package); a real failure still says where it was.
source "$(dirname "$0")/../../scripts/lib/strict.sh"
repo=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

mkdir "$work/bin"
# dpkg-query -W -f=FORMAT PACKAGE: the status listed in $work/status, or "not installed" (no
# output, exit 1) for a package not listed there, as the real one answers.
cat >"$work/bin/dpkg-query" <<'FAKE'
#!/usr/bin/env bash
package=${!#}
status=$(awk -v p="$package" '$1 == p { print $2 }' "$FAKE_WORK/status")
if [ -z "$status" ]; then
  echo "dpkg-query: no packages found matching $package" >&2
  exit 1
fi
printf '%s' "$status"
FAKE
cat >"$work/bin/apt-get" <<'FAKE'
#!/usr/bin/env bash
echo "$*" >>"$FAKE_WORK/apt-get.calls"
[ "${FAKE_APT_FAILS:-}" != yes ] || [ "$1" != install ]
FAKE
printf '#!/usr/bin/env bash\nexec "$@"\n' >"$work/bin/sudo"
chmod +x "$work/bin/"*

# Every package install-deps.sh needs is installed, less those named here; one with its triggers
# pending counts as installed.
run() {  # missing packages...
  : >"$work/apt-get.calls"
  local all=(cmake ninja-build g++ pkg-config qt6-base-dev libgtest-dev libgmock-dev googletest
             xvfb xauth strace)
  : >"$work/status"
  for p in "${all[@]}"; do
    if [[ " $* " == *" $p "* ]]; then continue; fi
    if [ "$p" = strace ]; then echo "$p triggers-pending"; else echo "$p installed"; fi
  done >"$work/status"
  local status=0
  FAKE_WORK=$work PATH="$work/bin:$PATH" bash "$repo/scripts/install-deps.sh" \
    >"$work/out" 2>&1 || status=$?
  return "$status"
}

failed_lines() { grep -c failed "$work/out" || true; }

# Two packages missing: one "Installing:" line naming them, apt-get asked for them, no "failed".
if run xvfb libgmock-dev; then
  [ "$(failed_lines)" = 0 ] || fail "a run installing two packages said \"failed\": $(cat "$work/out")"
  grep -qx "Installing: libgmock-dev xvfb" "$work/out" ||
    fail "expected one line naming the missing packages: $(cat "$work/out")"
  grep -q -- "install -y -qq --no-install-recommends libgmock-dev xvfb$" "$work/apt-get.calls" ||
    fail "apt-get was not asked for the missing packages: $(cat "$work/apt-get.calls")"
else
  fail "install-deps.sh failed with two packages missing: $(cat "$work/out")"
fi

# Nothing missing: silent, and apt-get untouched.
if run; then
  [ ! -s "$work/out" ] || fail "a run with everything installed printed: $(cat "$work/out")"
  [ ! -s "$work/apt-get.calls" ] || fail "apt-get was called with nothing missing"
else
  fail "install-deps.sh failed with nothing missing: $(cat "$work/out")"
fi

# A failing install still stops the script and says where, once.
if FAKE_APT_FAILS=yes run cmake; then
  fail "install-deps.sh went on after apt-get install failed"
else
  [ "$(failed_lines)" = 1 ] ||
    fail "a failed install should be told on one line: $(cat "$work/out")"
  grep -q "install-deps.sh:[0-9]*: .*apt-get install.* failed with exit status 1" "$work/out" ||
    fail "the failed install is not named: $(cat "$work/out")"
fi

((failures == 0)) && echo "install-deps: all checks passed"
exit $((failures > 0))
