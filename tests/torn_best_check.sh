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
fresh() {
  rm -rf "$work/folder"
  mkdir "$work/folder"
  for data in gfx maps wav; do ln -s "$game/$data" "$work/folder/$data"; done
}
fresh
(cd "$work/folder" && strace -f -qq --seccomp-bpf -o "$work/trace" -e trace=rename "$game/tumblewick-replay" "$script") || { echo "the walkthrough did not replay"; exit 1; }
runs=$(grep -o 'rename("[^"]*"' "$work/trace" | grep -n . | grep 'rename("runs/' | cut -d: -f1)
count=$(echo "$runs" | wc -l)
[ "$count" -eq 12 ] || { echo "expected 12 renames into runs/ (4 for each game), saw $count"; exit 1; }
printf 'wait 10\n' > "$work/again.rep"
failed=0
for n in $(echo "$runs" | sed -n '1,4p;11,12p'); do
  fresh
  # (In a shell of its own, which says nothing of the kill.)
  sh -c 'cd "$1" && exec strace -f -qq --seccomp-bpf -o /dev/null -e trace=rename -e inject=rename:signal=KILL:when="$2" \
     "$3/tumblewick-replay" "$4" > /dev/null 2>&1' sh "$work/folder" "$n" "$game" "$script" 2> /dev/null
  (cd "$work/folder" && "$game/tumblewick-replay" "$work/again.rep" 2> "$work/said") || { echo "rename $n: the next start failed"; failed=1; continue; }
  best=$work/folder/runs/best.txt
  if ls "$work/folder" "$work/folder/runs" 2>/dev/null | grep -q '\.tmp\.'; then echo "rename $n: a temporary file was left"; failed=1; fi
  [ -e "$best" ] || { [ "$n" -le "$(echo "$runs" | sed -n 3p)" ] && continue; echo "rename $n: the best run was lost"; failed=1; continue; }
  verdict=$(cd "$work/folder" && "$game/tumblewick-replay" --verify runs/best.txt) || { echo "rename $n: runs/best.txt does not verify: $verdict"; failed=1; continue; }
  in_game=$(sed -n 's/^# in-game: .* (\([0-9]*\) ms)$/\1/p' "$best")
  check=$(sed -n 's/^# end: check //p' "$best")
  grep -q "\"timeMs\": $in_game,\$" "$work/folder/runs/best.json" && grep -q "\"check\": \"$check\"" "$work/folder/runs/best.json" ||
    { echo "rename $n: runs/best.json is not runs/best.txt's companion"; cat "$work/said"; failed=1; }
done
[ $failed -eq 0 ] && echo "killed at 6 renames into runs/: the best run was whole every time"

exit $failed
