#!/bin/sh
# What `make run` builds, from a fresh clone: the game folder whole, every program of the game and
# its data, and no test, benchmark or walkthrough. (It builds `make run`'s target, game-folder,
# and opens no window.) An install from that build, which lacks the manual pages, icons and
# documentation, installs nothing and says what to build. The clone is of the last commit.
# Usage: game_folder_check.sh SOURCE_DIR PROGRAM...
set -eu
source=$1
shift
git -C "$source" rev-parse --git-dir >/dev/null 2>&1 || { echo "not a git checkout: skipped"; exit 77; }
scratch=$(mktemp -d /tmp/tumblewick-run-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
git clone -q "$source" "$scratch/clone"
make -C "$scratch/clone" game-folder JOBS=4 >"$scratch/make.log" 2>&1 || { cat "$scratch/make.log"; exit 1; }
game=$scratch/clone/build/game
for program in "$@"; do
  [ -x "$game/$program" ] || { echo "make run's build leaves no $program"; ls "$game"; exit 1; }
done
for data in gfx/player/down.bmp maps/town.bmp wav/0.mp3; do
  [ -f "$game/$data" ] || { echo "make run's build leaves no $data"; exit 1; }
done
built=$(find "$scratch/clone/build/tests" "$scratch/clone/build/bench" -type f -perm -u+x 2>/dev/null || true)
[ -z "$built" ] || { echo "make run's build made more than it plays with:"; echo "$built"; exit 1; }

if cmake --install "$scratch/clone/build" --prefix "$scratch/prefix" >"$scratch/install.log" 2>&1; then
  echo "an install from make run's build went ahead"; exit 1
fi
grep -q 'install_contents' "$scratch/install.log" || { cat "$scratch/install.log"; echo "the install does not say what to build"; exit 1; }
[ -z "$(find "$scratch/prefix" ! -type d 2>/dev/null)" ] || { find "$scratch/prefix"; echo "half an install was left"; exit 1; }
echo "make run's build holds $* and the data, and nothing more; an install from it made nothing"
