#!/bin/sh
# Adds a real area to a copy of the game by the steps docs/architecture.md gives, and no others: a
# beach under the town's bottom edge (tests/new_area/), one screen with a shell to pick up. Its way
# in is the edge of the town no row of the table takes, opened in the town's real map; then the
# copy builds every target and its whole test program, the replay runner, the soak and the help
# page's checks pass with the beach in the game.
#   new_area_check.sh SOURCE_DIR
set -eu
source=$(cd "$1" && pwd)
fixture=$source/tests/new_area
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree=$work/tree
mkdir "$tree"
(cd "$source" && tar -cf - --exclude='./build*' --exclude='./web/node_modules' --exclude='./.git' .) | (cd "$tree" && tar -xf -)
changed=$work/changed  # every existing file a step touches, once a place
: > "$changed"

# insert FILE START FROM: the lines of FROM go in before the first line that closes the block
# that begins at the line matching START.
insert() {
  awk -v start="$2" -v from="$3" '
    !done && $0 ~ start { inBlock = 1 }
    inBlock && /^\}/ { while ((getline line < from) > 0) print line; inBlock = 0; done = 1 }
    { print }
  ' "$1" > "$work/inserted"
  cmp -s "$1" "$work/inserted" && { echo "$1: found no block $2 to go into"; exit 1; }
  mv "$work/inserted" "$1"
  echo "$1" >> "$changed"
}

# 1. Its file pair, in the folder it belongs to.
cp "$fixture/beach.h" "$fixture/beach.cpp" "$tree/src/excursions/"
# 2. Its row, at the end of AreaTable in src/shell/areas.cpp, and the include of its header.
areas=$tree/src/shell/areas.cpp
insert "$areas" '^constexpr std::array AreaTable = ' "$fixture/row.inc"
sed -i 's|^#include "excursions/lake.h"$|#include "excursions/beach.h"\n&|' "$areas"
grep -q '^#include "excursions/beach.h"' "$areas" || { echo "the table's includes were not found"; exit 1; }
echo "$areas" >> "$changed"
# 3. Its item: a row of the item table and its code, in src/model/items.h.
items=$tree/src/model/items.h
insert "$items" '^constexpr ItemKind Items\[ItemCount\] = ' "$fixture/item.inc"
sed -i 's|^    ItemCount$|    ItemShell,\n&|' "$items"
grep -q '^    ItemShell,$' "$items" || { echo "the item codes were not found"; exit 1; }
echo "$items" >> "$changed"
# 4. Its map and its art; its way in is an edge of the town no row takes, and the town's map is
# opened there: the bottom edge, under the bottom-middle screen's column 10 (map column 30).
if grep -q 'TownBottomEdge' "$source/src/shell/areas.cpp"; then echo "a row of the table takes the bottom edge already"; exit 1; fi
cp "$fixture/beach.map" "$tree/assets/maps/"
mkdir -p "$tree/assets/gfx/beach"
cp "$fixture/gfx/"*.art "$tree/assets/gfx/beach/"
town=$tree/assets/maps/town.map
awk '
  /^grid$/ { grid = NR }
  grid && NR == grid + 39 { $0 = substr($0, 1, 30) "." substr($0, 32) }
  { print }
' "$town" > "$work/town.map"
[ "$(diff "$town" "$work/town.map" | grep -c '^>')" -eq 1 ] || { echo "the town's last row was not opened"; exit 1; }
mv "$work/town.map" "$town"
echo "$town" >> "$changed"
# 5. Its tests, its own file under tests/ (its help lines are in its row), and its name among the
# states of the runner's manual page.
cp "$fixture/beach_test.cpp" "$tree/tests/"
manual=$tree/dist/tumblewick-replay.6
sed -i 's|^\.BR finished \.$|.BR finished ,\n.BR beach .|' "$manual"
grep -q '^\.BR beach \.$' "$manual" || { echo "the manual's states were not found"; exit 1; }
echo "$manual" >> "$changed"

cmake -S "$tree" -B "$work/build" -DCMAKE_BUILD_TYPE=Debug > "$work/configure.log" 2>&1 || { cat "$work/configure.log"; exit 1; }
cmake --build "$work/build" -j 4 > "$work/build.log" 2>&1 || { grep -E 'error|Error' "$work/build.log" | head -40; exit 1; }
game=$work/build/game
[ -f "$game/maps/beach.bmp" ] && [ -f "$game/gfx/beach/shell.bmp" ] || { echo "the beach's map and art were not built"; exit 1; }

# The whole test program, in the copy's game folder (the help page's checks among it).
(cd "$work/build/tests" && ./tw_tests --gtest_brief=1 > "$work/tests.log" 2>&1) || { grep -E 'Failure' -A6 "$work/tests.log" | head -60; grep '^\[  FAILED  \]' "$work/tests.log"; exit 1; }
(cd "$work/build/tests" && ./tw_tests --gtest_filter='HelpPage.*:Help.*:Beach.*' > "$work/help.log" 2>&1) || { cat "$work/help.log"; exit 1; }
grep -q '^\[  PASSED  \] [1-9]' "$work/help.log" || { cat "$work/help.log"; exit 1; }
(cd "$work/build/tests" && ./tw_unit_tests --gtest_brief=1 > "$work/unit.log" 2>&1) || { grep -E 'FAILED|Failure' -A6 "$work/unit.log" | head -40; exit 1; }

# The runner: a new game walked from the start to the opened cell of the town's bottom edge, onto
# the beach, onto its shell and back up into the town.
play=$work/play
mkdir "$play"
cp -R "$game/gfx" "$game/maps" "$game/wav" "$play/"
(cd "$play" && "$game/tumblewick-replay" "$fixture/walk.rep") || { echo "the walk onto the beach and back did not play through"; exit 1; }
expect() {  # expect DUMP TEXT WHAT
  grep -qF -- "$2" "$play/$1" || { echo "$1: $3 (no $2)"; sed -n 1,12p "$play/$1"; exit 1; }
}
expect town.json '"beach": {"shell": 0}' "a new game's dump holds the beach's part"
expect at-the-edge.json '"x": 10, "y": 12,' "the walk ends on the opened cell"
expect at-the-edge.json '"viewX": 20, "viewY": 26}' "on the town's bottom-middle screen"
expect at-the-edge.json '"statusLine": "#Down to the beach!"' "the opened edge gives the way in's hint"
expect on-the-beach.json '"gameState": 8,' "the beach takes the code after the table's last"
expect on-the-beach.json '"x": 10, "y": 0,' "the player stands on the beach's top row, in the column he came down"
expect on-the-beach.json '"statusLine": "#Press Up to go back to the town!"' "the beach draws its status line"
expect with-the-shell.json '{"name": "Shell", "count": 1}' "the shell is in the bag"
expect with-the-shell.json '"beach": {"shell": 1}' "the beach's part says the shell is taken"
expect back-in-town.json '"gameState": 1,' "Up on the top row leads back to the town"
expect back-in-town.json '"x": 10, "y": 12,' "back on the cell he left the town from"
expect back-in-town.json '"viewX": 20, "viewY": 26}' "back on the town's bottom-middle screen"

# The soak sends its restless player down there too, and counts and checks it with the rest.
soak=$work/soak
mkdir "$soak"
cp -R "$game/gfx" "$game/maps" "$game/wav" "$soak/"
(cd "$soak" && "$work/build/tests/tumblewick-soak" 30000 1 > report.txt 2> /dev/null) || { cat "$soak/report.txt"; exit 1; }
grep -q '^entries from the town:.* beach [1-9]' "$soak/report.txt" || { cat "$soak/report.txt"; echo "the soak never went to the beach"; exit 1; }
grep -q '^fault: none' "$soak/report.txt" || { cat "$soak/report.txt"; exit 1; }

files=$(ls "$fixture/beach.h" "$fixture/beach.cpp" "$fixture/beach.map" "$fixture/beach_test.cpp" "$fixture/gfx/"*.art | wc -l)
places=$(wc -l < "$changed")
existing=$(sort -u "$changed" | wc -l)
echo "new area: the beach joined the game: $files new files, $places places in $existing existing files"
