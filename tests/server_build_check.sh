#!/bin/sh
# A server's build: configured with -DTW_WINDOW=OFF and CMake told that SDL is not there, the
# source builds the replay runner and the board, neither linked against SDL, and that runner
# verifies against the very game the full build's does (its version, rules and data).
# Usage: server_build_check.sh SOURCE_DIR GAME_DIR
set -eu
source=$1
game=$2
scratch=$(mktemp -d /tmp/tumblewick-server-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
cmake -S "$source" -B "$scratch/build" -DCMAKE_BUILD_TYPE=Release -DTW_WINDOW=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_SDL2=ON -DCMAKE_DISABLE_FIND_PACKAGE_SDL2_mixer=ON >"$scratch/configure.log" 2>&1 ||
  { cat "$scratch/configure.log"; echo "the source does not configure without SDL"; exit 1; }
cmake --build "$scratch/build" -j4 --target tumblewick-replay tumblewick-board >"$scratch/build.log" 2>&1 ||
  { tail -40 "$scratch/build.log"; echo "the runner and the board do not build without SDL"; exit 1; }
for program in tumblewick-replay tumblewick-board; do
  needed=$(readelf -d "$scratch/build/game/$program" | grep NEEDED)
  echo "$needed" | grep -i sdl && { echo "$program is linked against SDL"; exit 1; }
done
[ ! -e "$scratch/build/game/tumblewick" ] || { echo "a build without the window made the window game"; exit 1; }
[ "$("$scratch/build/game/tumblewick-replay" --identity)" = "$("$game/tumblewick-replay" --identity)" ] ||
  { echo "the server's runner verifies against another game than the full build's"; exit 1; }
echo "server build check passed: the runner and the board built without SDL"
