#!/bin/sh
# Adds an area to a copy of the game by the steps docs/architecture.md gives, and no others: the
# cellar's file pair and its row from tests/new_area/, its map and art (and the town's map opened
# towards it), then builds the copy and plays into the cellar and out again, and soaks it.
#   new_area_check.sh SOURCE_DIR
set -eu
source=$(cd "$1" && pwd)
fixture=$source/tests/new_area
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree=$work/tree
mkdir "$tree"
(cd "$source" && tar -cf - --exclude='./build*' --exclude='./web/node_modules' --exclude='./.git' .) | (cd "$tree" && tar -xf -)

# 1. Its file pair, in the folder it belongs to; its code is in its header.
cp "$fixture/cellar.h" "$fixture/cellar.cpp" "$tree/src/excursions/"
# 2. Its row, at the end of AreaTable, and the include of its header.
areas=$tree/src/shell/areas.cpp
awk -v row="$fixture/row.inc" '
  /^const AreaOps AreaTable\[\] = \{/ { inTable = 1 }
  inTable && /^\};/ { while ((getline line < row) > 0) print line; inTable = 0 }
  { print }
  /^#include "shell\/areas.h"/ { print ""; print "#include \"excursions/cellar.h\"" }
' "$areas" > "$work/areas.cpp"
cmp -s "$areas" "$work/areas.cpp" && { echo "the row found no table to go into"; exit 1; }
grep -q 'StateCellar' "$work/areas.cpp" || { echo "the row found no table to go into"; exit 1; }
mv "$work/areas.cpp" "$areas"
# 3. Its map and its art; the town's map open where its way in is (here the whole town is open).
cp "$fixture/cellar.map" "$tree/assets/maps/"
mkdir -p "$tree/assets/gfx/cellar"
cp "$fixture/gfx/"*.art "$tree/assets/gfx/cellar/"
cp "$fixture/town.map" "$tree/assets/maps/town.map"

cmake -S "$tree" -B "$work/build" -DCMAKE_BUILD_TYPE=Debug > "$work/configure.log" 2>&1 || { cat "$work/configure.log"; exit 1; }
cmake --build "$work/build" -j 4 --target tumblewick-replay tumblewick-soak > "$work/build.log" 2>&1 || { tail -40 "$work/build.log"; exit 1; }
game=$work/build/game
[ -f "$game/maps/cellar.bmp" ] && [ -f "$game/gfx/cellar/floor.bmp" ] || { echo "the cellar's map and art were not built"; exit 1; }

play=$work/play
mkdir "$play"
cp -R "$game/gfx" "$game/maps" "$game/wav" "$play/"
(cd "$play" && "$game/tumblewick-replay" "$fixture/walk.rep") || { echo "the walk into the cellar and out did not play through"; exit 1; }
expect() {  # expect DUMP TEXT WHAT
  grep -qF -- "$2" "$play/$1" || { echo "$1: $3 (no $2)"; sed -n 1,12p "$play/$1"; exit 1; }
}
expect in-cellar.json '"gameState": 8,' "the cellar is state 8"
expect in-cellar.json '"x": 8, "y": 0,' "the player stands on the cellar's top row, in the column he came down"
expect in-cellar.json '"statusLine": "#Press Up to climb back to the town!"' "the cellar draws its status line"
expect in-cellar.json '"screen": [
    [1, 0, 0,' "the dump shows the cellar's page"
expect in-cellar.json '"cellar": {"visits": 1}' "the dump holds the cellar's part"
cmp -s "$play/cellar.bmp" "$play/cellar-timed.bmp" && { echo "F2 shows no run timer in the cellar"; exit 1; }
expect further-in.json '"y": 2, "offsetX": 0, "offsetY": 0, "stepX": 0, "stepY": 0' "the player walks in the cellar"
expect back-in-town.json '"gameState": 1,' "Up on the top row leads back to the town"
expect back-in-town.json '"x": 8, "y": 12,' "back on the town's last row where he left it"
expect back-in-town.json '"viewX": 0, "viewY": 26}' "back on the town's bottom page"
expect back-in-town.json '"statusLine": "#Steps down to a cellar!"' "the town's last row gives the way in's hint"

# The soak sends its restless player down there too, and counts and checks it with the rest.
soak=$work/soak
mkdir "$soak"
cp -R "$game/gfx" "$game/maps" "$game/wav" "$soak/"
(cd "$soak" && "$work/build/tests/tumblewick-soak" 30000 1 > report.txt 2> /dev/null) || { cat "$soak/report.txt"; exit 1; }
grep -q '^entries from the town:.* cellar [1-9]' "$soak/report.txt" || { cat "$soak/report.txt"; echo "the soak never went into the cellar"; exit 1; }
grep -q '^fault: none' "$soak/report.txt" || { cat "$soak/report.txt"; exit 1; }
echo "new area: the cellar joined the game by its file pair, its row, its map and its art"
