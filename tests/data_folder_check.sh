#!/bin/sh
# Where the programs look for their data, run as a player would start them.
# Usage: data_folder_check.sh GAME_DIR
set -eu
game=$1
scratch=$(mktemp -d /tmp/tumblewick-folders-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/elsewhere" "$scratch/lone"

# A program with no data anywhere names every place it looked in, in one message, and fails.
cp "$game/tumblewick-replay" "$scratch/lone/"
cd "$scratch/elsewhere"
printf 'wait 10\n' > quick.rep
status=0
"$scratch/lone/tumblewick-replay" quick.rep 2> said.txt || status=$?
[ "$status" -ne 0 ] || { echo "a program without its data ran on"; exit 1; }
[ "$(wc -l < said.txt)" -eq 1 ] || { echo "expected one message:"; cat said.txt; exit 1; }
for place in "$scratch/elsewhere/" "$scratch/lone/" "$scratch/share/tumblewick/"; do
  grep -qF "$place" said.txt || { echo "the message does not name $place:"; cat said.txt; exit 1; }
done

# Empty data folders are no game: the message says what is missing, and a program run from its
# own folder names that folder once.
mkdir -p "$scratch/hollow/gfx" "$scratch/hollow/maps" "$scratch/hollow/wav"
cp "$game/tumblewick-replay" "$scratch/hollow/"
cd "$scratch/hollow"
status=0
./tumblewick-replay "$scratch/elsewhere/quick.rep" 2> said.txt || status=$?
[ "$status" -eq 1 ] || { echo "a program with empty data folders ran on (status $status)"; exit 1; }
grep -qF "$scratch/hollow/ (nothing the game reads in gfx/, maps/ or wav/)" said.txt || { echo "the message does not say what is missing:"; cat said.txt; exit 1; }
[ "$(grep -oF "$scratch/hollow/ " said.txt | wc -l)" -eq 1 ] || { echo "a place is named twice:"; cat said.txt; exit 1; }

# Data without the town's map is still the game: the town is a field of grass, with nothing in
# the way, whose edges still lead out (here left, to the forest), and the map is named once.
mkdir "$scratch/grassland"
cp -R "$game/tumblewick-replay" "$game/gfx" "$game/maps" "$game/wav" "$scratch/grassland/"
rm "$scratch/grassland/maps/town.bmp"
cd "$scratch/grassland"
printf 'wait 50\nhold space 20\nuntil town 2000\nhold left 2000\nuntil forest 3000\n' > out.rep
status=0
./tumblewick-replay out.rep 2> said.txt || status=$?
[ "$status" -eq 0 ] || { echo "no way out of a town without its map (status $status):"; cat said.txt; exit 1; }
[ "$(cat said.txt)" = "tumblewick: maps/town.bmp: no map: it is not there" ] || { echo "expected one line on the map:"; cat said.txt; exit 1; }
cd "$scratch/elsewhere"

# A folder of its own, started from elsewhere: the runner finds the data beside it, but reads and
# writes the game's own files (save.dat, screen.bmp) only in the folder it was started in, never
# the player's best time beside the program.
# (The program and its three data folders only: other tests write and remove files beside them.)
mkdir "$scratch/own"
cp -r "$game/tumblewick-replay" "$game/gfx" "$game/maps" "$game/wav" "$scratch/own/"
printf '\054\001\000\000' > "$scratch/own/save.dat"  # the player's best: 300 s
printf 'wait 50\ndump title.json\nhold space 20\nuntil town 2000\nhold s 20\nshot here.bmp\n' > own.rep
"$scratch/own/tumblewick-replay" own.rep
grep -q '"bestTime": 1200' title.json || { echo "the runner read the save.dat beside the program"; exit 1; }
[ -e screen.bmp ] || { echo "the screenshot is not in the working folder"; exit 1; }
[ ! -e "$scratch/own/screen.bmp" ] || { echo "the screenshot went beside the program"; exit 1; }
[ -e here.bmp ] || { echo "the script's shot is missing"; exit 1; }
[ "$(od -An -tx1 "$scratch/own/save.dat" | tr -d ' ')" = "2c010000" ] || { echo "the save.dat beside the program changed"; exit 1; }
echo "data folder check passed"
