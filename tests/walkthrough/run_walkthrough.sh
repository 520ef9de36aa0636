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
for copy in played replayed again; do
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
# The pictures the script took, under their plain names in the folder it played in.
if [ -n "$shots" ]; then
  for shot in "$work"/replayed/*.bmp; do
    [ "$(basename "$shot")" = screen.bmp ] || cp "$shot" "$shots/"
  done
fi
for dump in "$work"/played/walkthrough-*.json; do
  name=$(basename "$dump")
  cmp -s "$dump" "$work/replayed/$name" || { echo "the replay differs from the walkthrough at $name"; exit 1; }
done
cmp -s "$work/played/save.dat" "$work/replayed/save.dat" || { echo "the replay wrote another best time"; exit 1; }
best=$(od -An -t d4 "$work/replayed/save.dat" | tr -d ' ')
[ "$best" -lt 1200 ] || { echo "best time $best s is not below 20 minutes"; exit 1; }
# The runner, like the game, left a record of each of the three games and the best of them, and
# that best record plays its game again to the same splits.
runs="$work/replayed/runs"
records=$(ls "$runs" | grep -c '_in-game-.*\.txt$' || true)
[ "$records" -eq 3 ] || { echo "the replay left $records run records, not 3"; exit 1; }
[ -s "$runs/best.txt" ] && [ -s "$runs/best.json" ] || { echo "the replay left no best run"; exit 1; }
in_game() { sed -n 's/^# in-game: .* (\([0-9]*\) ms)$/\1/p' "$1"; }
fastest=$(ls "$runs" | grep '_in-game-.*\.txt$' | while read -r f; do in_game "$runs/$f"; done | sort -n | head -n 1)
[ "$(in_game "$runs/best.txt")" = "$fastest" ] || { echo "runs/best.txt is not the fastest game's ($fastest ms)"; exit 1; }
grep -q "\"timeMs\": $fastest,\$" "$runs/best.json" || { echo "runs/best.json is not the best run's ($fastest ms)"; exit 1; }
(cd "$work/again" && ./tumblewick-replay "$runs/best.txt") || { echo "the best run's record did not replay"; exit 1; }
grep '^# split: ' "$runs/best.txt" > "$work/best-splits"
grep '^# split: ' "$work/again/runs/best.txt" | cmp -s - "$work/best-splits" || { echo "the best run's record replays to other splits"; exit 1; }
echo "walkthrough: best time $best s; $(ls "$work"/played/walkthrough-*.json | wc -l) milestones replayed alike; wall time for both $(awk "BEGIN { print $end - $start }") s"
