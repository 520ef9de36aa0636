#!/bin/sh
# The board's tests submit real runs: the walkthrough's three games, played by the walkthrough,
# written out as a plain script, and replayed in a fresh copy of the game folder, whose runs/ then
# holds one record per game. They are put in OUT (taken as they are if already there).
#   make_runs.sh GAME_DIR WALKTHROUGH_PROGRAM OUT
set -eu
game=$1 program=$2 out=$3
[ -s "$out/third.txt" ] && [ "$out/third.txt" -nt "$game/tumblewick-replay" ] && exit 0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/played" "$work/replayed"
for copy in played replayed; do cp -R "$game/gfx" "$game/maps" "$game/wav" "$work/$copy/"; done
(cd "$work/played" && "$program" --script "$work/walkthrough.txt" > /dev/null)
(cd "$work/replayed" && "$game/tumblewick-replay" "$work/walkthrough.txt" > /dev/null)
mkdir -p "$out"
# The three records in the order the games were played (their names begin with the date).
n=0
for record in $(ls "$work/replayed/runs" | grep '_in-game-.*\.txt$' | sort); do
  n=$((n + 1))
  case $n in 1) name=first ;; 2) name=second ;; 3) name=third ;; *) echo "more than three runs"; exit 1 ;; esac
  cp "$work/replayed/runs/$record" "$out/$name.txt"
done
[ "$n" -eq 3 ] || { echo "the walkthrough left $n runs, not 3"; exit 1; }
