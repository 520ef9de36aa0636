#!/bin/sh
# Plays the walkthrough in a fresh copy of the game folder, writes it out as a plain replay
# script, replays that script in another fresh copy, and checks that the replay passed through
# the same states and set the same best time, below the default of 20 minutes.
#   run_walkthrough.sh GAME_DIR WALKTHROUGH_PROGRAM SCRIPT_OUT [SHOT_FOLDER]
# With a shot folder, the script also takes pictures of the places on the way into it.
set -eu
game=$1 program=$2 script=$3 shots=${4:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for copy in played replayed; do
  mkdir "$work/$copy"
  cp -R "$game/gfx" "$game/maps" "$game/wav" "$game/tumblewick-replay" "$work/$copy/"
done
start=$(date +%s.%N)
if [ -n "$shots" ]; then
  (cd "$work/played" && "$program" --script "$script" --shots "$shots")
else
  (cd "$work/played" && "$program" --script "$script")
fi
(cd "$work/replayed" && ./tumblewick-replay "$script")
end=$(date +%s.%N)
for dump in "$work"/played/walkthrough-*.json; do
  name=$(basename "$dump")
  cmp -s "$dump" "$work/replayed/$name" || { echo "the replay differs from the walkthrough at $name"; exit 1; }
done
cmp -s "$work/played/save.dat" "$work/replayed/save.dat" || { echo "the replay wrote another best time"; exit 1; }
best=$(od -An -t d4 "$work/replayed/save.dat" | tr -d ' ')
[ "$best" -lt 1200 ] || { echo "best time $best s is not below 20 minutes"; exit 1; }
echo "walkthrough: best time $best s; $(ls "$work"/played/walkthrough-*.json | wc -l) milestones replayed alike; wall time for both $(awk "BEGIN { print $end - $start }") s"
