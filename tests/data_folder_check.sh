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

# A folder of its own, started from elsewhere: it finds the data beside it and keeps its
# screenshot there too, while the script's own shot lands where it was asked for.
# (The program and its three data folders only: other tests write and remove files beside them.)
mkdir "$scratch/own"
cp -r "$game/tumblewick-replay" "$game/gfx" "$game/maps" "$game/wav" "$scratch/own/"
printf 'wait 50\nhold space 20\nuntil town 2000\nhold s 20\nshot here.bmp\n' > own.rep
"$scratch/own/tumblewick-replay" own.rep
[ -e "$scratch/own/screen.bmp" ] || { echo "the screenshot is not beside the program"; exit 1; }
[ ! -e screen.bmp ] || { echo "the screenshot went into the working folder"; exit 1; }
[ -e here.bmp ] || { echo "the script's shot is missing"; exit 1; }
echo "data folder check passed"
