#!/bin/sh
# A session that ends on the completion page keeps its run: the walkthrough's first game, its
# script cut where the completion page shows, leaves the run's record, its splits and the best run
# (which verifies), beside save.dat's new best time. And the runner killed on that page (at the
# rename of a dump made there, strace's fault injection) leaves them the same, whole.
# The kill is skipped (the rest still checked) where strace cannot trace.
#   finish_kept_check.sh GAME_DIR WALKTHROUGH_SCRIPT
set -u
game=$1 script=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fresh() {
  rm -rf "$1"
  mkdir "$1"
  for data in gfx maps wav; do ln -s "$game/$data" "$1/$data"; done
}
# The first game up to its completion page, and a moment on it.
cut=$(grep -n '^dump walkthrough-game1-well-done' "$script" | head -1 | cut -d: -f1)
[ -n "$cut" ] || { echo "the walkthrough has no completion page to cut at"; exit 1; }
head -n $((cut - 1)) "$script" | grep -v '^dump ' > "$work/cut.rep"
printf 'wait 500\n' >> "$work/cut.rep"

failed=0
# What is wrong with the run kept in folder $1 (says nothing when it is whole).
run_kept() {
  folder=$1 what=$2
  [ -f "$folder/save.dat" ] || { echo "$what: save.dat was not written"; return; }
  records=$(ls "$folder/runs" 2>/dev/null | grep -c '_in-game-.*\.txt$')
  splits=$(ls "$folder/runs" 2>/dev/null | grep -c '_in-game-.*\.json$')
  [ "$records" -eq 1 ] && [ "$splits" -eq 1 ] || { echo "$what: $records run records and $splits splits files in runs/, not one each"; return; }
  [ -f "$folder/runs/best.txt" ] && [ -f "$folder/runs/best.json" ] || { echo "$what: the best run was not written"; return; }
  verdict=$(cd "$folder" && "$game/tumblewick-replay" --verify runs/best.txt) || { echo "$what: runs/best.txt does not verify: $verdict"; return; }
  check=$(sed -n 's/^# end: check //p' "$folder/runs/best.txt")
  grep -q "\"check\": \"$check\"" "$folder/runs/best.json" || echo "$what: runs/best.json is not runs/best.txt's companion"
}

fresh "$work/cut"
(cd "$work/cut" && "$game/tumblewick-replay" "$work/cut.rep" > /dev/null) || { echo "the cut walkthrough did not replay"; exit 1; }
said=$(run_kept "$work/cut" "a script ending on the completion page")
[ -z "$said" ] || { echo "$said"; failed=1; }

if command -v strace >/dev/null && strace -qq -o /dev/null true 2>/dev/null; then
  printf 'dump on-the-page.json\nwait 500\n' >> "$work/cut.rep"
  fresh "$work/traced"
  (cd "$work/traced" && strace -f -qq -o "$work/trace" -e trace=rename "$game/tumblewick-replay" "$work/cut.rep" > /dev/null) ||
    { echo "the cut walkthrough did not replay under strace"; exit 1; }
  at=$(grep -o 'rename("[^"]*"' "$work/trace" | grep -n 'on-the-page\.json' | head -1 | cut -d: -f1)
  [ -n "$at" ] || { echo "the dump on the completion page was not written"; exit 1; }
  fresh "$work/killed"
  sh -c 'cd "$1" && exec strace -f -qq -o /dev/null -e trace=rename -e inject=rename:signal=KILL:when="$2" \
     "$3/tumblewick-replay" "$4" > /dev/null 2>&1' sh "$work/killed" "$at" "$game" "$work/cut.rep" 2> /dev/null
  [ -f "$work/killed/on-the-page.json" ] && { echo "the runner was not killed on the completion page"; exit 1; }
  said=$(run_kept "$work/killed" "killed on the completion page")
  [ -z "$said" ] || { echo "$said"; failed=1; }
else
  echo "strace cannot trace here: the kill is not tried"
fi
[ "$failed" -eq 0 ] && echo "a session ended on the completion page kept its run whole"
exit $failed
