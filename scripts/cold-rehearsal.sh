#!/usr/bin/env bash
# The path a new user and a new CI machine take, rehearsed on a machine that has run Doraviz
# before. First puts back what a fresh machine has of ours: the deb-src entry our scripts added and
# apt's source indexes removed, the Qt for Windows cache moved aside, and a compiler cache of the
# run's own, empty. Then, in a fresh clone of the committed HEAD:
#   1. scripts/test.sh, everything, as CI runs it; its stage times are the cold figures;
#   2. each script the README names alone, in a fresh clone of its own: demo.sh (--smoke),
#      windows.sh, windows-ui.sh, package.sh, fuzz.sh.
# The moved Qt cache is put back if the run fails before a new Qt was built (nobody loses the
# hour of processor time a rebuild takes to a typo), and dropped once a new one is in place.
# Packages stay installed: a fresh machine gets them from apt, which the scripts call anyway.
#
#   scripts/cold-rehearsal.sh      (root, or sudo; takes about as long as a cold CI run and more)
source "$(dirname "$0")/lib/strict.sh"
cd "$(dirname "$0")/.."
[ $# -eq 0 ] || { echo "usage: $0" >&2; exit 2; }
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "cold rehearsal: uncommitted changes are not rehearsed; it runs the committed HEAD" >&2
fi
head=$(git rev-parse HEAD)
origin=$PWD
rehearsal=$(mktemp -d /tmp/doraviz-cold.XXXXXX)
echo "== cold rehearsal of $(git log -1 --format='%h %s' "$head") in $rehearsal"

echo "== reset: the deb-src entry, apt's source indexes, the Qt cache, the compiler cache"
$sudo rm -f /etc/apt/sources.list.d/doraviz-deb-src.sources /etc/apt/sources.list.d/doraviz-deb-src.list
$sudo find /var/lib/apt/lists -maxdepth 1 -name '*_Sources*' -delete
qt_cache=${DORAVIZ_QT_CACHE:-/var/cache/doraviz}
aside=""
if [ -d "$qt_cache" ]; then
  aside=$qt_cache.aside-$(date +%Y%m%d-%H%M%S)
  $sudo mv "$qt_cache" "$aside"
  echo "Qt cache moved aside to $aside"
fi
put_back_qt_cache() {
  [ -n "$aside" ] || return 0
  if compgen -G "$qt_cache/qt6-windows-*/doraviz-qt.stamp" >/dev/null; then
    $sudo rm -rf "$aside"
    echo "a new Qt for Windows was built: the old cache $aside is removed"
  else
    $sudo rm -rf "$qt_cache"
    $sudo mv "$aside" "$qt_cache"
    echo "no new Qt for Windows was built: the old cache is back in $qt_cache"
  fi
}
trap put_back_qt_cache EXIT
export CCACHE_DIR=$rehearsal/ccache

fresh_clone() {  # folder
  git clone --quiet --no-local "$origin" "$1"
  git -C "$1" checkout --quiet "$head"
}

echo "== 1. scripts/test.sh in a fresh clone"
fresh_clone "$rehearsal/all"
(cd "$rehearsal/all" && bash scripts/test.sh) 2>&1 | tee "$rehearsal/test.log"
put_back_qt_cache
aside=""

echo "== 2. each script the README names, alone in a fresh clone"
alone_names=() alone_times=()
for script in "demo.sh --smoke" windows.sh windows-ui.sh package.sh fuzz.sh; do
  name=${script%% *}
  fresh_clone "$rehearsal/${name%.sh}"
  echo "== alone: scripts/$script"
  start=$SECONDS
  # shellcheck disable=SC2086  # the script's name and its options
  # Through the compiler cache the full run filled: what is checked here is that the script builds
  # what it uses, not how long that takes.
  (cd "$rehearsal/${name%.sh}" && CMAKE_CXX_COMPILER_LAUNCHER=ccache CCACHE_BASEDIR=$PWD \
    bash scripts/$script) >"$rehearsal/${name%.sh}.log" 2>&1 ||
    { tail -n 40 "$rehearsal/${name%.sh}.log"; echo "scripts/$script failed alone: $rehearsal/${name%.sh}.log"
      exit 1; }
  alone_names+=("$script") alone_times+=($((SECONDS - start)))
done

echo "== cold rehearsal passed"
grep -A 20 '^== stage times' "$rehearsal/test.log"
for i in "${!alone_names[@]}"; do printf '%6d s  alone: scripts/%s\n' "${alone_times[$i]}" "${alone_names[$i]}"; done
echo "logs: $rehearsal (the clones can be removed)"
