#!/bin/sh
# The page a player is served holds no test hook: the browser build compiles the browser test's
# probe into the game only when asked (TW_WEB_PROBE, as `make test` asks), never by default, as
# `make web`, `make serve` and the Debian package build it.
# Usage: web_probe_check.sh SOURCE_DIR NATIVE_BUILD
set -eu
source=$1 native=$2
command -v emcmake >/dev/null || { echo "no Emscripten: skipped"; exit 77; }
scratch=$(mktemp -d /tmp/tumblewick-probe-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
compiled() {  # compiled BUILD: the game's sources as its build compiles them
  sed -n 's/^.*: *\(.*\.cpp\)$/\1/p' "$1/CMakeFiles/tumblewick.dir/build.make" | sort -u
}
emcmake cmake -S "$source" -B "$scratch/player" -DTW_NATIVE_BUILD="$native" >"$scratch/player.log" 2>&1 ||
  { cat "$scratch/player.log"; exit 1; }
emcmake cmake -S "$source" -B "$scratch/test" -DTW_NATIVE_BUILD="$native" -DTW_WEB_PROBE=ON >"$scratch/test.log" 2>&1 ||
  { cat "$scratch/test.log"; exit 1; }
compiled "$scratch/test" | grep -q 'src/web/probe\.cpp$' || { echo "the test's build does not compile the probe"; exit 1; }
compiled "$scratch/test" | grep -q 'src/shell/main\.cpp$' || { echo "the check reads no source of the game"; exit 1; }
if compiled "$scratch/player" | grep 'probe'; then
  echo "the player's build compiles the browser test's probe"; exit 1
fi
exit 0
