#!/bin/sh
# Runs the soak in a fresh copy of the game folder.
#   run_soak.sh GAME_DIR SOAK_PROGRAM PASSES SEED
set -eu
game=$1 program=$(cd "$(dirname "$2")" && pwd)/$(basename "$2") passes=$3 seed=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -R "$game/gfx" "$game/maps" "$game/wav" "$work/"
start=$(date +%s)
# A small quarantine, so that the heap settles within the warm-up.
(cd "$work" && ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=16:detect_leaks=1} "$program" "$passes" "$seed")
echo "soak: $passes passes in $(($(date +%s) - start)) s of wall time"
