#!/bin/sh
# The game configures where the leaderboard's libraries are missing (here hidden from pkg-config):
# the board is left out, said once, and the game, the runner and their data are still there to
# build; asked for (TW_BOARD=ON), the board's libraries are required.
# Usage: board_optional_check.sh SOURCE_DIR
set -eu
source=$1
scratch=$(mktemp -d /tmp/tumblewick-noboard-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
export PKG_CONFIG_LIBDIR=/nonexistent PKG_CONFIG_PATH=
cmake -S "$source" -B "$scratch/auto" -DBUILD_TESTING=OFF >"$scratch/auto.log" 2>&1 ||
  { cat "$scratch/auto.log"; echo "the game does not configure without the board's libraries"; exit 1; }
grep -q "The leaderboard server is left out" "$scratch/auto.log" || { echo "nothing says the board is left out"; exit 1; }
targets=$(cmake --build "$scratch/auto" --target help)
for wanted in tumblewick tumblewick-replay game_folder; do
  echo "$targets" | grep -qw -- "$wanted" || { echo "no $wanted to build"; exit 1; }
done
echo "$targets" | grep -qw tumblewick-board && { echo "the board is built without its libraries"; exit 1; }
if cmake -S "$source" -B "$scratch/on" -DBUILD_TESTING=OFF -DTW_BOARD=ON >"$scratch/on.log" 2>&1; then
  echo "the board asked for configures without its libraries"; exit 1
fi
exit 0
