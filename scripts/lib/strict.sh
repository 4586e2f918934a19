# shellcheck shell=bash
# Sourced first by every shell script of the project: stop on the first failed command, an unset
# variable or a failed stage of a pipeline, and say where. Without the trap, `set -e` ends a script
# without a word, and the one who runs it is left with nothing but an exit status.
set -Eeuo pipefail

strict_report_failure() {
  local status=$? file=${BASH_SOURCE[1]:-$0} line=${BASH_LINENO[0]:-?}
  echo "${file}:${line}: '${BASH_COMMAND}' failed with exit status ${status}" >&2
  # Once per failure: a command substitution or subshell that fails reports here, and its caller
  # then fails on the same status at the line that called it, which is worth seeing too.
  return "$status"
}
trap strict_report_failure ERR
