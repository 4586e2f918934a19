#!/usr/bin/env bash
# The bash completion of doraviz-cli (dist/linux/doraviz-cli.bash-completion) against the built
# doraviz-cli's usage and a port list whose names hold blanks: each port completes whole, quoted
# for the command line. Where bash-completion is not installed, its two helpers the script calls
# are stood in for by the plainest forms.
source "$(dirname "$0")/../../scripts/lib/strict.sh"
repo=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# doraviz-cli as built, but listing these ports.
cat >"$work/doraviz-cli" <<FAKE
#!/usr/bin/env bash
if [ "\${1:-}" = ports ]; then
  printf '%s\n' '/dev/ttyS0' 'Süd Feld 3' 'Süd Feld 12' 'Nord'
  exit 0
fi
exec "$DORAVIZ_CLI" "\$@"
FAKE
chmod +x "$work/doraviz-cli"

complete_words() {  # words...: prints what completing the last one offers, one a line
  cd "$work"
  LC_ALL=C.UTF-8 bash -c '
    if [ -f /usr/share/bash-completion/bash_completion ]; then
      source /usr/share/bash-completion/bash_completion
    else
      _init_completion() {
        words=("${COMP_WORDS[@]}") cword=$COMP_CWORD
        cur=${words[cword]} prev=${words[cword - 1]:-}
      }
      _filedir() { :; }
    fi
    source "$1"
    shift
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    _doraviz_cli
    printf "%s\n" "${COMPREPLY[@]}"' completion "$repo/dist/linux/doraviz-cli.bash-completion" "$@" |
    sort
}

check() {  # expected (lines), words...
  local expected=$1
  shift
  local offered
  offered=$(complete_words "$work/doraviz-cli" "$@")
  [ "$offered" = "$(sort <<<"$expected")" ] ||
    fail "completing '$*' offered [$offered], expected [$expected]"
}

check status st
check $'Nord\n/dev/ttyS0\nSüd\\ Feld\\ 12\nSüd\\ Feld\\ 3' status ""
check $'Süd\\ Feld\\ 12\nSüd\\ Feld\\ 3' status S
check $'Süd\\ Feld\\ 12\nSüd\\ Feld\\ 3' status 'Süd\ F'
check 'Süd\ Feld\ 3' status 'Süd\ Feld\ 3'
check $'Süd Feld 12\nSüd Feld 3' status '"Süd F'
check '/dev/ttyS0' retrieve /dev
# The port's words count as one argument: after it comes FILE, not another port.
check '' shortcuts 'Süd\ Feld\ 3' N
check 'Nord' firmware N

((failures == 0)) && echo "bash completion: all checks passed"
exit $((failures > 0))
