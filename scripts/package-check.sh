#!/usr/bin/env bash
# CI for the Debian package: builds and validates it (scripts/package.sh, given the release build
# named as argument if any), installs it with apt, runs the installed programs (doraviz-cli
# against the installed board-sim, bash completion, the window under Xvfb), then removes the
# package again.
source "$(dirname "$0")/lib/strict.sh"
cd "$(dirname "$0")/.."
start=$SECONDS
bash scripts/package.sh "$@"
# shellcheck source=scripts/lib/packages.sh
source scripts/lib/packages.sh
bash scripts/install-deps.sh "${package_check_packages[@]}"

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
deb=$(echo build/package/doraviz_*.deb)
version=$(dpkg-deb --field "$deb" Version)
runtime=$(mktemp -d)
board=""
remove() {
  [ -z "$board" ] || kill "$board" 2>/dev/null || true
  rm -rf "$runtime"
  if dpkg-query -W -f='${Status}' doraviz 2>/dev/null | grep -q "install ok installed"; then
    DEBIAN_FRONTEND=noninteractive $sudo apt-get purge -y -qq doraviz >/dev/null
  fi
}
trap remove EXIT
fail() {
  echo "package check: $*" >&2
  exit 1
}

echo "== package check: install $deb"
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "./$deb" >/dev/null

echo "== package check: doraviz-cli and board-sim"
[ "$(/usr/bin/doraviz-cli --version)" = "doraviz-cli $version" ] || fail "wrong --version"
export XDG_RUNTIME_DIR=$runtime
/usr/bin/doraviz-cli ports
coproc BOARD { exec /usr/bin/board-sim --name package-check; }
board=$BOARD_PID
read -r -t 10 link _ <&"${BOARD[0]}" || fail "board-sim did not start"
/usr/bin/doraviz-cli ports | grep -xF "$link" >/dev/null || fail "the simulated board is not listed"
/usr/bin/doraviz-cli status "$link"

echo "== package check: bash completion"
complete_words() {  # prints what completing the words (the last one being typed) offers
  bash -c 'source /usr/share/bash-completion/bash_completion
           source /usr/share/bash-completion/completions/doraviz-cli
           COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
           _doraviz_cli; printf "%s\n" "${COMPREPLY[@]}"' completion "$@"
}
[ "$(complete_words doraviz-cli stat)" = status ] || fail "no completion of the command"
complete_words doraviz-cli status "" | grep -xF "$link" >/dev/null || fail "no completion of the port"
kill "$board"
board=""

echo "== package check: the window under Xvfb"
# The window must show and stay up until it is told to close; SIGTERM then ends it.
# shellcheck disable=SC2016  # the script is the inner shell's, expanded there
QT_QPA_PLATFORM=xcb xvfb-run -a bash -c '
  /usr/bin/doraviz & window=$!
  for _ in $(seq 50); do
    xwininfo -root -tree | grep -q "\"Doduvazur \"" && break
    sleep 0.2
  done
  xwininfo -root -tree | grep -q "\"Doduvazur \"" || { echo "no main window" >&2; kill "$window"; exit 1; }
  sleep 2
  kill -0 "$window" || { echo "the window closed by itself" >&2; exit 1; }
  kill -TERM "$window"
  wait "$window" || [ $? -eq 143 ]' || fail "the installed doraviz did not run"

echo "== package check: remove"
DEBIAN_FRONTEND=noninteractive $sudo apt-get purge -y -qq doraviz >/dev/null
[ ! -e /usr/bin/doraviz-cli ] || fail "doraviz-cli is still installed"
echo "== package check passed in $((SECONDS - start)) s"
