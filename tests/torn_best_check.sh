#!/bin/sh
# The best run is one thing: the runner replaying the walkthrough is killed at each rename it
# makes into runs/ while it writes a finished game's record, its splits and the best run (strace's
# fault injection), and started again in that folder. Every time, runs/best.txt is a whole run
# that verifies, runs/best.json is its companion, and no temporary file of the killed writer is
# left. Game 1 is killed at each of its four (the first best run written), game 3 at the two of the
# best run (a better one written over it, where a kill used to tear the pair).
# Skips (status 77) only where strace cannot trace.
#   torn_best_check.sh GAME_DIR WALKTHROUGH_SCRIPT
set -u
game=$1 script=$2
command -v strace >/dev/null && strace -qq -o /dev/null true 2>/dev/null || { echo "strace cannot trace here: skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A fresh folder of the game's data at $1.
fresh() {
  rm -rf "$1"
  mkdir "$1"
  for data in gfx maps wav; do ln -s "$game/$data" "$1/$data"; done
}
fresh "$work/whole"
(cd "$work/whole" && strace -f -qq -o "$work/trace" -e trace=rename "$game/tumblewick-replay" "$script") || { echo "the walkthrough did not replay"; exit 1; }
runs=$(grep -o 'rename("[^"]*"' "$work/trace" | grep -n . | grep 'rename("runs/' | cut -d: -f1)
count=$(echo "$runs" | wc -l)
[ "$count" -eq 12 ] || { echo "expected 12 renames into runs/ (4 for each game), saw $count"; exit 1; }
printf 'wait 10\n' > "$work/again.rep"
first_best=$(echo "$runs" | sed -n 3p)

# Killed at rename $1 in folder $2, then started again: what is wrong afterwards, in $2.wrong.
kill_at() {
  n=$1 folder=$2
  fresh "$folder"
  # (In a shell of its own, which says nothing of the kill.)
  sh -c 'cd "$1" && exec strace -f -qq -o /dev/null -e trace=rename -e inject=rename:signal=KILL:when="$2" \
     "$3/tumblewick-replay" "$4" > /dev/null 2>&1' sh "$folder" "$n" "$game" "$script" 2> /dev/null
  (cd "$folder" && "$game/tumblewick-replay" "$work/again.rep" 2> "$folder.said") || { echo "rename $n: the next start failed"; return; }
  best=$folder/runs/best.txt
  if ls "$folder" "$folder/runs" 2>/dev/null | grep -q '\.tmp\.'; then echo "rename $n: a temporary file was left"; fi
  if [ ! -e "$best" ]; then
    [ "$n" -le "$first_best" ] || echo "rename $n: the best run was lost"
    return
  fi
  verdict=$(cd "$folder" && "$game/tumblewick-replay" --verify runs/best.txt) || { echo "rename $n: runs/best.txt does not verify: $verdict"; return; }
  in_game=$(sed -n 's/^# in-game: .* (\([0-9]*\) ms)$/\1/p' "$best")
  check=$(sed -n 's/^# end: check //p' "$best")
  grep -q "\"timeMs\": $in_game,\$" "$folder/runs/best.json" && grep -q "\"check\": \"$check\"" "$folder/runs/best.json" ||
    echo "rename $n: runs/best.json is not runs/best.txt's companion"
}

# The six at once, each in a folder of its own.
for n in $(echo "$runs" | sed -n '1,4p;11,12p'); do
  kill_at "$n" "$work/killed-$n" > "$work/killed-$n.wrong" &
done
wait
if cat "$work"/killed-*.wrong | grep .; then exit 1; fi
echo "killed at 6 renames into runs/: the best run was whole every time"
