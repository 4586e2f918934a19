#!/usr/bin/env bash
# doraviz --help and --version answer on stdout and exit 0 without a display (no window is made,
# so no platform plugin is needed). DORAVIZ_WINDOW and DORAVIZ_CLI name the built programs.
source "$(dirname "$0")/../../scripts/lib/strict.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

run() {  # arguments...; without any display, offscreen or real
  local status=0
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 30 "$DORAVIZ_WINDOW" "$@" \
    >"$work/out" 2>"$work/err" </dev/null || status=$?
  echo "$status"
}

version=$("$DORAVIZ_CLI" --version)
version=${version#doraviz-cli }

for option in --help -h; do
  status=$(run "$option")
  [ "$status" = 0 ] || fail "doraviz $option: exit status $status: $(head -c 300 "$work/err")"
  [ "$(head -n 1 "$work/out")" = "usage: doraviz [QT OPTIONS]" ] ||
    fail "doraviz $option printed: $(head -c 300 "$work/out")"
  grep -q "doraviz-cli --help" "$work/out" || fail "doraviz $option does not name doraviz-cli"
  [ ! -s "$work/err" ] || fail "doraviz $option wrote to stderr: $(head -c 300 "$work/err")"
done

status=$(run --version)
[ "$status" = 0 ] || fail "doraviz --version: exit status $status: $(head -c 300 "$work/err")"
[ "$(cat "$work/out")" = "doraviz $version" ] || fail "doraviz --version printed: $(cat "$work/out")"

# Behind a Qt option too.
status=$(run -platform xcb --version)
if [ "$status" != 0 ] || [ "$(cat "$work/out")" != "doraviz $version" ]; then
  fail "doraviz -platform xcb --version: exit status $status, printed $(cat "$work/out")"
fi

((failures == 0)) && echo "doraviz options: all checks passed"
exit $((failures > 0))
