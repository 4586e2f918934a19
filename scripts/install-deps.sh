#!/usr/bin/env bash
# Installs what building and testing Doraviz needs on Debian 12 / Ubuntu, if it is missing, and the
# further packages named as arguments (the packaging scripts name theirs).
source "$(dirname "$0")/lib/strict.sh"

# strace: the end-to-end tests watch the order of the records file's calls through it and inject
# failures into them.
packages=(cmake ninja-build g++ pkg-config qt6-base-dev libgtest-dev libgmock-dev googletest
          xvfb xauth strace "$@")
missing=()
# A package whose triggers wait for another apt run (one installing beside this) is installed too.
# dpkg-query fails for a package it has never seen: that is an answer (missing), not a failure of
# this script, so it is not let reach the failure report.
for p in "${packages[@]}"; do
  case $(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true) in
    installed | triggers-pending | triggers-awaited) ;;
    *) missing+=("$p") ;;
  esac
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
