#!/bin/sh
# The reference records, checked or recorded again.
#   reference.sh check GAME_DIR REFERENCE_PROGRAM RECORDS_DIR
#     Every RECORDS_DIR/*.txt must play to its .expected (the rules number it was recorded under
#     being this build's), and every RECORDS_DIR/earlier/*.txt, a record of an earlier number,
#     must be refused by the runner, naming its rules.
#   reference.sh record GAME_DIR REFERENCE_PROGRAM RECORDS_DIR WALKTHROUGH_PROGRAM
#     (make records) The records of another rules number go to earlier/; those made here are made
#     again (the walkthrough's games, the run whose best was set by another, the session with a
#     quit and a new game from its script), those made in the window and the page are signed
#     again under this number, keys and all; then what each plays to is noted again.
set -u
mode=$1 game=$2 program=$3 records=$4
replay=$game/tumblewick-replay
work=$(mktemp -d /tmp/tumblewick-reference-XXXXXX)
trap 'rm -rf "$work"' EXIT
rules=$("$replay" --data "$game" --identity | sed 's/.*"rules":\([0-9]*\).*/\1/')
# The rules number a record plays by, as the runner reads it (a record made before the rules had
# numbers plays by those of the version it names); "null" when it knows none.
rules_of() {
  (cd "$work" && "$replay" --data "$game" --verify "$1" 2> /dev/null | sed -n 's/.*"rules":\([0-9a-z]*\).*/\1/p')
}

# In a folder of its own: REFERENCE_PROGRAM MODE RECORD
fresh() {
  rm -rf "$work/play" && mkdir "$work/play" && (cd "$work/play" && "$program" --data "$game" "$@")
}

if [ "$mode" = check ]; then
  failed=0 count=0
  for record in "$records"/*.txt; do
    count=$((count + 1))
    if [ "$(rules_of "$record")" != "$rules" ]; then
      echo "reference: $(basename "$record") is of rules $(rules_of "$record") and this build plays rules $rules: run make records, which keeps it in earlier/ and records the corpus again"
      failed=1
      continue
    fi
    fresh check "$record" || failed=1
  done
  [ "$count" -ge 5 ] || { echo "reference: $count reference records, not the five or more expected"; failed=1; }
  for record in "$records"/earlier/*.txt; do
    [ -e "$record" ] || continue
    rm -rf "$work/play" && mkdir "$work/play"
    (cd "$work/play" && "$replay" --data "$game" "$record" > out.txt 2> said.txt)
    status=$?
    own=$(rules_of "$record")
    if [ "$status" -ne 2 ] || ! grep -q "rules $own\|before its rules had a number" "$work/play/said.txt"; then
      echo "reference: $(basename "$record"), of rules $own, is not refused naming its rules (status $status):"
      cat "$work/play/said.txt"
      failed=1
    else
      echo "reference: earlier/$(basename "$record") is refused: $(cat "$work/play/said.txt")"
    fi
  done
  exit $failed
fi

[ "$mode" = record ] || { echo "usage: reference.sh check|record ..."; exit 2; }
walkthrough=$5
mkdir -p "$records/earlier"
for record in "$records"/*.txt; do
  [ -e "$record" ] || continue
  own=$(rules_of "$record")
  [ "$own" = "$rules" ] && continue
  name=$(basename "$record" .txt)
  echo "reference: $name.txt is of rules $own: kept as earlier/$name-rules-$own.txt"
  mv "$record" "$records/earlier/$name-rules-$own.txt"
  rm -f "$records/$name.expected"
  # Made in the window or the page: the same keys, signed under this number.
  case $name in window-*|page-*) "$program" --data "$game" resign "$records/earlier/$name-rules-$own.txt" "$record" ;; esac
done
set -e
# The walkthrough's three games, played by the walkthrough and replayed: the third game's record
# plays all three. The same script played again beside the best run those games left: the first
# game's record, which starts from that best run's time and splits.
if [ ! -e "$records/walkthrough.txt" ] || [ ! -e "$records/best-set-by-another.txt" ]; then
  mkdir "$work/played" "$work/replayed" "$work/again"
  cp -R "$game/gfx" "$game/maps" "$game/wav" "$work/played/"
  (cd "$work/played" && "$walkthrough" --script "$work/walkthrough.script" > /dev/null)
  (cd "$work/replayed" && "$replay" --data "$game" "$work/walkthrough.script" > /dev/null)
  cp "$work/replayed/runs/$(ls "$work/replayed/runs" | grep '_in-game-.*\.txt$' | sort | tail -n 1)" "$records/walkthrough.txt"
  mkdir "$work/again/runs"
  cp "$work/replayed/runs/best.txt" "$work/replayed/runs/best.json" "$work/again/runs/"
  (cd "$work/again" && "$replay" --data "$game" "$work/walkthrough.script" > /dev/null)
  cp "$work/again/runs/$(ls "$work/again/runs" | grep '_in-game-.*\.txt$' | sort | head -n 1)" "$records/best-set-by-another.txt"
fi
for script in "$records"/*.script; do
  name=$(basename "$script" .script)
  [ -e "$records/$name.txt" ] || fresh session "$script" "$records/$name.txt"
done
for record in "$records"/*.txt; do fresh record "$record"; done
