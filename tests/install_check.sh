#!/bin/sh
# The install as a player's system sees it: `cmake --install` into a scratch prefix, the desktop
# file and the AppStream metainfo checked by Debian's own validators, the documentation as Debian
# keeps it, the installed game run once through the replay runner from a folder that is not its
# data folder, and the installed board started on the installed runner. It installs under umask
# 077, and every folder it makes is still readable by all. BINDIR is the build's
# CMAKE_INSTALL_BINDIR, where the programs go (bin, or games as Debian's build has it).
# Usage: install_check.sh BUILD_DIR GAME_DIR BINDIR PROGRAM...
set -eu
. "$(dirname "$0")/installed_game.sh"
build=$1
game=$2
bindir=$3
shift 3
scratch=$(mktemp -d /tmp/tumblewick-install-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix

(umask 077 && cmake --install "$build" --prefix "$prefix" >/dev/null)
closed=$(find "$prefix" -type d ! -perm 0755)
[ -z "$closed" ] || { echo "installed under umask 077, these folders are not 0755:"; echo "$closed"; exit 1; }

for f in share/tumblewick/gfx/player/down.bmp share/tumblewick/maps/town.bmp share/tumblewick/wav/0.mp3 \
         share/applications/$app.desktop share/metainfo/$app.metainfo.xml $(installed_files "$bindir" "$@") \
         share/doc/tumblewick-board/board.md.gz share/doc/tumblewick-board/copyright; do
  [ -e "$prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
check_icons "$prefix/share"
check_docs "$prefix/share/doc"

desktop-file-validate "$prefix/share/applications/$app.desktop"
# Pedantic, AppStream notes only that the id has capitals: it is the desktop entry's own name.
appstreamcli validate --no-net --strict --pedantic "$prefix/share/metainfo/$app.metainfo.xml" >"$scratch/appstream.txt" ||
  { cat "$scratch/appstream.txt"; exit 1; }
if grep -E '^[EWIP]: ' "$scratch/appstream.txt" | grep -v ' cid-contains-uppercase-letter '; then exit 1; fi
grep -q '<project_license>MIT AND CC-BY-4.0</project_license>' "$prefix/share/metainfo/$app.metainfo.xml" ||
  { echo "the metainfo does not name the game's licences"; exit 1; }

play_installed "$game" "$prefix/$bindir/tumblewick-replay" "$prefix/share/tumblewick" "$scratch"
serve_installed "$prefix/$bindir/tumblewick-board" "$game" "$scratch"
echo "install check passed"
