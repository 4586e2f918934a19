# shellcheck shell=bash
# The builds of the presets (CMakePresets.json), sourced from the top of the checkout. One build at
# a time in a tree: scripts/test.sh builds the trees of later stages ahead, in the background,
# while the tests of earlier stages run, and a stage that comes to a tree still being built waits
# for it (an flock on build/.locks/TREE), then finds it built.

# The one option of the scripts whose builds scripts/test.sh runs ahead (windows.sh, windows-ui.sh,
# fuzz.sh): --build-only makes their builds and stops. Sets build_only.
# shellcheck disable=SC2034  # build_only is read by the script that calls it
build_only_option() {  # the script's arguments
  build_only=false
  case "$#:${1:-}" in
    0:) ;;
    1:--build-only) build_only=true ;;
    *) echo "usage: $0 [--build-only]" >&2; exit 2 ;;
  esac
}

# Runs the command with the lock of build/TREE held.
with_tree_lock() {  # tree, command...
  local tree=$1
  shift
  mkdir -p build/.locks
  (
    flock 9
    "$@"
  ) 9>"build/.locks/$tree"
}

build_tree() {  # folder, target...
  local folder=$1
  shift
  if (($#)); then
    cmake --build "$folder" -j "$(nproc)" --target "$@"
  else
    cmake --build "$folder" -j "$(nproc)"
  fi
}

configure_and_build_preset() {  # preset, target...
  local preset=$1
  shift
  cmake --preset "$preset" >/dev/null
  build_tree "build/$preset" "$@"
}

# Configures build/PRESET, then builds it, or the targets named.
build_preset() {  # preset, target...
  with_tree_lock "$1" configure_and_build_preset "$@"
}

configure_and_build_release() {  # target...
  if [ ! -f build/release/build.ninja ]; then
    # shellcheck source=scripts/release-config.sh
    source scripts/release-config.sh
    bash scripts/install-deps.sh "${release_packages[@]}"
    configure_release release
  fi
  build_tree build/release "$@"
}

# The Linux release build (scripts/release-config.sh), configured first on a fresh clone; all of
# it, or the targets named (the Windows checks compare with its doraviz-cli and board-sim).
build_release() {  # target...
  with_tree_lock release configure_and_build_release "$@"
}

# What a stage of scripts/test.sh builds before its tests; nothing for the stages that build
# nothing of their own (shellcheck, package, qt-windows) or that are built already (release).
build_for_stage() {  # stage
  case $1 in
    asan) build_preset asan ;;
    tsan) build_preset tsan unit_tests ;;
    fuzz) bash scripts/fuzz.sh --build-only ;;
    windows-cli) bash scripts/windows.sh --build-only ;;
    windows-ui) bash scripts/windows-ui.sh --build-only ;;
    *) ;;
  esac
}
