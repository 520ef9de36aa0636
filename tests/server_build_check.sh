#!/bin/sh
# A server's build: configured with -DTW_WINDOW=OFF and CMake told that SDL is not there, the
# source builds the replay runner and the board, neither linked against SDL, and that runner
# verifies against the very game the full build's does (its version, rules and data). It is
# built from a copy of the source with a comment added to an area and to the window's backend, as
# a later release that plays alike would be: the reference run records, made by the full build,
# verify with it, and the full build's runner verifies what this one verifies.
# Usage: server_build_check.sh SOURCE_DIR GAME_DIR
set -eu
source=$1
game=$2
scratch=$(mktemp -d /tmp/tumblewick-server-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
# The source as it is, without builds or what git keeps; then the comments.
mkdir "$scratch/source"
tar -C "$source" --exclude=./.git --exclude='./build*' --exclude='./obj-*' --exclude=./web/node_modules -cf - . |
  tar -C "$scratch/source" -xf -
for file in src/excursions/mine.cpp src/platform/window_backend.cpp; do
  printf '\n// A comment a later release wrote: it changes no play.\n' >>"$scratch/source/$file"
done
cmake -S "$scratch/source" -B "$scratch/build" -DCMAKE_BUILD_TYPE=Release -DTW_WINDOW=OFF -DTW_BOARD=ON \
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
# The reference run records verify alike with both runners, each in an empty folder of its own.
for record in "$source"/tests/records/*.txt; do
  head -n 1 "$record" | grep -qx '# Tumblewick run record' || continue
  for runner in "$scratch/build/game/tumblewick-replay" "$game/tumblewick-replay"; do
    rm -rf "$scratch/play" && mkdir "$scratch/play"
    (cd "$scratch/play" && "$runner" --verify --data "$game" "$record") >"$scratch/verdict" 2>&1 ||
      { cat "$scratch/verdict"; echo "$(basename "$record") does not verify with $runner"; exit 1; }
  done
done
echo "server build check passed: the runner and the board built without SDL, from a source with comments added, and the reference runs verify with both runners"
