#!/usr/bin/env bash
# doraviz-cli.exe under Wine against board-sim, case by case beside the Linux build's doraviz-cli
# against a board of the same configuration. Each pair must agree on the exit status, on the bytes
# printed (the port's name and the folder's path aside), on every file written and on every byte
# the board received. Fails on the first difference of any case, after running all.
#
# Expects from scripts/windows.sh: WINE, WIN_CLI, LINUX_CLI, BOARD_SIM, and WORK, a folder whose
# links com5 and com12 Wine maps as COM5 and COM12 (re-pointed here at each board's pty); the
# Wine server already running.
source "$(dirname "$0")/../../scripts/lib/strict.sh"
# Every case runs, whatever the one before it did: a difference is recorded and the run goes on,
# so a failed command is not the end here. Each case's own failure is reported by fail below.
set +e
trap - ERR

: "${WINE:?}" "${WIN_CLI:?}" "${LINUX_CLI:?}" "${BOARD_SIM:?}" "${WORK:?}"
cases_dir=$WORK/cases
rm -rf "$cases_dir"
mkdir -p "$cases_dir"

failed=()
passed=()
sim_pid=

fail() {  # case, reason
  failed+=("$1: $2")
  echo "FAIL $1: $2"
}

# Starts board-sim with its options, its ports in RUNTIME; sets sim_link and sim_pty.
start_board() {  # runtime, received-bytes file, options...
  local runtime=$1 received=$2
  shift 2
  mkdir -p "$runtime"
  XDG_RUNTIME_DIR=$runtime "$BOARD_SIM" --dump-received "$received" "$@" \
    >"$runtime/sim.out" 2>"$runtime/sim.err" &
  sim_pid=$!
  for _ in $(seq 200); do
    [ -s "$runtime/sim.out" ] && break
    sleep 0.05
  done
  sim_link='' sim_pty=''
  read -r sim_link sim_pty <"$runtime/sim.out" || true
  [ -n "$sim_pty" ]
}

stop_board() {
  [ -n "$sim_pid" ] || return 0
  kill -TERM "$sim_pid" 2>/dev/null
  wait "$sim_pid" 2>/dev/null
  sim_pid=
}
trap stop_board EXIT

# The printed text with the port's name and the case folder's path replaced.
# Paths and times differ by side: the folder, the port and the milliseconds a wait took.
normalize() {  # file, port, folder
  port=$2 folder=$3 perl -0777 -pe \
    's/\Q$ENV{folder}\E/FOLDER/g; s/\Q$ENV{port}\E/PORT/g if length $ENV{port};
     s/"waited_ms": [0-9]+/"waited_ms": T/g' "$1"
}

# One side of a case: board-sim with OPTIONS, then the program with ARGS, where @PORT@ stands for
# the port and @DIR@ for the side's folder. Leaves exit, out, err and the board's bytes in the
# side's folder, beside the files the program wrote.
run_side() {  # side (windows|linux), dir, port override or "", options (one word list), args...
  local side=$1 dir=$2 port=$3 options=$4
  shift 4
  local runtime=$WORK/runtime-$side
  rm -rf "$runtime"
  options=${options//@DIR@/$dir}
  # shellcheck disable=SC2086
  if ! start_board "$runtime" "$dir.board-received" $options; then
    echo "board-sim did not start: $(cat "$runtime/sim.err")" >"$dir.exit"
    return
  fi
  local shown_port folder args=()
  if [ "$side" = windows ]; then
    ln -sfn "$sim_pty" "$WORK/com5"
    shown_port=${port:-COM5}
    [ "$shown_port" = COM12 ] && ln -sfn "$sim_pty" "$WORK/com12"
    folder="Z:$dir"  # Wine's drive Z: is the Unix root; Windows takes / as a separator too
  else
    shown_port=${port:-$sim_link}
    [ "$port" = missing ] && shown_port=$runtime/doraviz/ports/missing
    folder=$dir
  fi
  for arg in "$@"; do
    arg=${arg//@PORT@/$shown_port}
    args+=("${arg//@DIR@/$folder}")
  done
  local started
  started=$(date +%s.%N)
  if [ "$side" = windows ]; then
    (cd "$dir" && "$WINE" "$WIN_CLI" "${args[@]}" </dev/null >"$dir.out" 2>"$dir.err")
  else
    (cd "$dir" && XDG_RUNTIME_DIR=$runtime "$LINUX_CLI" "${args[@]}" </dev/null >"$dir.out" \
      2>"$dir.err")
  fi
  echo $? >"$dir.exit"
  echo "$started $(date +%s.%N)" | awk '{ printf "%.2f\n", $2 - $1 }' >"$dir.seconds"
  stop_board
  normalize "$dir.out" "$shown_port" "$folder" >"$dir.out.shown"
  normalize "$dir.err" "$shown_port" "$folder" >"$dir.err.shown"
}

# A case: the same board and the same command on both sides, then every difference reported.
#   check NAME "BOARD-SIM OPTIONS" WINDOWS-PORT|"" EXPECTED-EXIT ARGS...
# The Windows side uses COM5 unless a port is given; "missing" names a port that does not exist
# (COM7 under Wine, a link that is not there on Linux). Files named *.in in the case folder are
# copied to both sides first (see prepare).
check() {
  local name=$1 options=$2 port=$3 expected_exit=$4
  shift 4
  local base=$cases_dir/$name
  for side in windows linux; do
    mkdir -p "$base/$side"
    [ -n "${prepare:-}" ] && $prepare "$base/$side"
  done
  local windows_port=$port linux_port=
  [ "$port" = missing ] && windows_port=COM7 && linux_port=missing
  run_side windows "$base/windows" "$windows_port" "$options" "$@"
  run_side linux "$base/linux" "$linux_port" "$options" "$@"

  # The link log's time stamps are the only text that may differ.
  for side in windows linux; do
    [ -f "$base/$side/trace.txt" ] && sed -i -E 's/\((-?[0-9]+) ms\)/(T ms)/g' "$base/$side/trace.txt"
  done
  local before=${#failed[@]}
  local exit_windows exit_linux
  exit_windows=$(cat "$base/windows.exit") exit_linux=$(cat "$base/linux.exit")
  [ "$exit_windows" = "$expected_exit" ] ||
    fail "$name" "exit status under Wine $exit_windows, expected $expected_exit ($(head -c 300 "$base/windows.err"))"
  [ "$exit_linux" = "$expected_exit" ] ||
    fail "$name" "exit status on Linux $exit_linux, expected $expected_exit ($(head -c 300 "$base/linux.err"))"
  for stream in out err; do
    cmp -s "$base/windows.$stream.shown" "$base/linux.$stream.shown" ||
      fail "$name" "std$stream differs: $(diff "$base/linux.$stream.shown" "$base/windows.$stream.shown" | head -c 600)"
  done
  cmp -s "$base/windows.board-received" "$base/linux.board-received" ||
    fail "$name" "the board received other bytes ($(stat -c %s "$base/windows.board-received") under Wine, $(stat -c %s "$base/linux.board-received") on Linux)"
  if ! diff -r "$base/windows" "$base/linux" >"$base/files.diff" 2>&1; then
    fail "$name" "files differ: $(head -c 600 "$base/files.diff")"
  fi
  ((${#failed[@]} == before)) && passed+=("$name") && echo "ok   $name"
  return 0
}

# --- the cases -----------------------------------------------------------------------------------

echo "== doraviz-cli.exe under Wine against the Linux doraviz-cli, board by board"

check status "" "" 0 status @PORT@
check status-long-name "--type 1K --version 131 --records 7" COM12 0 status @PORT@
check status-framed "--framed" "" 0 status @PORT@
check send-g "" "" 0 send-g @PORT@

prepare_none() { :; }
prepare=prepare_none
check retrieve "--records 40 --header Nr,Species,When" "" 0 retrieve @PORT@ @DIR@/records.csv

prepare_accented() { mkdir -p "$1/Relevés d'été"; }
prepare=prepare_accented
check retrieve-non-ascii-folder "--records 12" "" 0 retrieve @PORT@ "@DIR@/Relevés d'été/données.csv"

prepare_shortcuts() {
  printf 'AB,Salmon\r\nCD,Trout\nEF,Ombre \xe9t\xe9\r\n,\nGH,\xc5land char\xff\n' >"$1/table.bcf"
}
prepare=prepare_shortcuts
check shortcuts "--species-file @DIR@/species-received.txt" "" 0 shortcuts @PORT@ @DIR@/table.bcf
# Species names in UTF-8 (with its byte-order mark) and in Windows-1252: the same bytes reach the
# board from both systems, whatever the system's code page; a UTF-16 file and a name outside
# Windows-1252 are refused alike.
prepare_utf8_shortcuts() {
  printf '\xef\xbb\xbfGF,Gr\xc3\xbcnfink\r\nEU,\xe2\x82\xacuro \xc5\x93il\n' >"$1/utf8.bcf"
}
prepare=prepare_utf8_shortcuts
check shortcuts-utf8 "--species-file @DIR@/species-received.txt" "" 0 shortcuts @PORT@ @DIR@/utf8.bcf
prepare_cp1252_shortcuts() { printf 'EU,\x80uro \x9cil\nGF,Gr\xfcnfink\n' >"$1/cp1252.bcf"; }
prepare=prepare_cp1252_shortcuts
check shortcuts-cp1252 "--species-file @DIR@/species-received.txt" "" 0 shortcuts @PORT@ @DIR@/cp1252.bcf
prepare_refused_shortcuts() {
  printf '\xff\xfeA\000B\000,\000x\000\n\000' >"$1/utf16.bcf"
  printf 'LB,\xc5\x81ab\xc4\x99d\xc5\xba\n' >"$1/polish.bcf"
}
prepare=prepare_refused_shortcuts
check shortcuts-utf16 "" "" 1 shortcuts @PORT@ @DIR@/utf16.bcf
check shortcuts-outside-cp1252 "" "" 1 shortcuts @PORT@ @DIR@/polish.bcf

# 3,000 bytes of every value whose 8-bit sum is 0, and a short image whose sum is not.
image_bytes=
sum=0
for ((i = 0; i < 3000; i++)); do
  byte=$(((i * 131 + i / 256) % 256))
  ((i == 2999)) && byte=$(((256 - sum % 256) % 256))
  sum=$((sum + byte))
  printf -v octal '\\%03o' "$byte"
  image_bytes+=$octal
done
# shellcheck disable=SC2059  # the octal escapes of the image's bytes
printf "$image_bytes" >"$WORK/new.eeprom"
printf 'bad sum\001' >"$WORK/bad.eeprom"
prepare_image() { cp "$WORK/new.eeprom" "$WORK/bad.eeprom" "$1/"; }
prepare=prepare_image
check firmware "--version-after-burn 215 --dump-image @DIR@/board-image.bin" "" 0 firmware @PORT@ @DIR@/new.eeprom --yes --trace @DIR@/trace.txt
# The board refuses to burn an image whose sum is not 0 and keeps its firmware, which the check
# after the burn finds on both sides.
check firmware-bad-sum-confirmed "--dump-image @DIR@/board-image.bin" "" 1 firmware @PORT@ @DIR@/bad.eeprom --yes --trace @DIR@/trace.txt --check-first 500
# The version check after the burn: a board that boots its old firmware, and one that never comes
# back.
check firmware-boots-old "--after-burn old --boot-ms 300" "" 1 firmware @PORT@ @DIR@/new.eeprom --yes --check-first 500 --check-limit 3000
check firmware-never-back "--after-burn never" "" 1 firmware @PORT@ @DIR@/new.eeprom --yes --check-first 500 --check-limit 2000

prepare=prepare_none
check no-such-port "" missing 1 status @PORT@
# A silent board gives the status line of nothing (and says no board answered), and fails an
# upload and a firmware update.
check silent-board-status "--silent b#" "" 1 status @PORT@
check silent-board-retrieve "--records 5 --silent d#" "" 1 retrieve @PORT@ @DIR@/records.csv
prepare=prepare_image
check silent-board-firmware "--silent %h" "" 1 firmware @PORT@ @DIR@/new.eeprom --yes --trace @DIR@/trace.txt

# --json: the same document on both sides, byte for byte, the port and the folder aside.
prepare=prepare_none
check status-json "" "" 0 status @PORT@ --json
check send-g-json "" "" 0 --json send-g @PORT@
check retrieve-json "--records 40" "" 0 retrieve @PORT@ @DIR@/records.csv --json
check no-such-port-json "" missing 1 status @PORT@ --json
check silent-board-status-json "--silent b#" "" 1 status @PORT@ --json
prepare=prepare_shortcuts
check shortcuts-json "--species-file @DIR@/species-received.txt" "" 0 shortcuts @PORT@ @DIR@/table.bcf --json
prepare=prepare_cp1252_shortcuts
check shortcuts-cp1252-json "--species-file @DIR@/species-received.txt" "" 0 shortcuts @PORT@ @DIR@/cp1252.bcf --json
prepare=prepare_image
check firmware-json "--version-after-burn 215" "" 0 firmware @PORT@ @DIR@/new.eeprom --yes --json

# The port list is the system's own, so ports and find are held to what Wine must show rather
# than to the Linux list: the two mapped ports, and the board found on COM5 alone, having been
# sent the same probe as the Linux tool sends.
list_and_find() {
  local base=$cases_dir/ports
  mkdir -p "$base/windows"
  (cd "$base/windows" && "$WINE" "$WIN_CLI" ports </dev/null >"$base/windows.out" 2>"$base/windows.err")
  local code=$?
  cp "$base/windows.out" "$base/windows.out.shown"
  if [ "$code" != 0 ] || ! grep -qx COM5 "$base/windows.out.shown" ||
    ! grep -qx COM12 "$base/windows.out.shown"; then
    fail ports "exit $code; COM5 and COM12 not both listed: $(tr '\n' ' ' <"$base/windows.out.shown")"
  else
    passed+=(ports) && echo "ok   ports"
  fi

  base=$cases_dir/find
  mkdir -p "$base/windows" "$base/linux"
  ln -sfn "$WORK/no-board-here" "$WORK/com12"  # listed, but it does not open
  run_side windows "$base/windows" "" "" find
  run_side linux "$base/linux" "" "" find
  local found
  found=$(grep -c 'Found!' "$base/windows.out.shown")
  if [ "$(cat "$base/windows.exit")" != 0 ] || [ "$found" != 1 ] ||
    ! grep -qx $'Trying PORT...Found!\r' "$base/windows.out.shown" ||
    ! grep -qx $'Trying COM12(err)\r' "$base/windows.out.shown"; then
    fail find "exit $(cat "$base/windows.exit"), log: $(tr '\n' '|' <"$base/windows.out.shown")"
  elif ! cmp -s "$base/windows.board-received" "$base/linux.board-received"; then
    fail find "the board received other bytes than from the Linux tool"
  else
    passed+=(find) && echo "ok   find"
  fi
}
list_and_find

# A 2,000-record upload, timed on both sides (Wine's start-up included: what an operator waits).
prepare=prepare_none
check retrieve-2000 "--records 2000" "" 0 retrieve @PORT@ @DIR@/records.csv
upload_wine=$(cat "$cases_dir/retrieve-2000/windows.seconds")
upload_linux=$(cat "$cases_dir/retrieve-2000/linux.seconds")

echo
echo "== summary: ${#passed[@]} cases agree, ${#failed[@]} differences"
echo "2,000-record upload: ${upload_wine} s under Wine, ${upload_linux} s on Linux" \
  "(ratio $(awk -v w="$upload_wine" -v l="$upload_linux" 'BEGIN { printf "%.3f", w / l }'))"
if ((${#failed[@]})); then
  printf 'FAILED %s\n' "${failed[@]}"
  echo "Each case's outputs are kept in $cases_dir"
  exit 1
fi
