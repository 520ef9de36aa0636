#!/bin/sh
# The install as a player's system sees it: `cmake --install` into a scratch prefix, the desktop
# file and the AppStream metainfo checked by Debian's own validators, and the installed game run
# once through the replay runner from a folder that is not its data folder.
# Usage: install_check.sh BUILD_DIR GAME_DIR
set -eu
. "$(dirname "$0")/installed_game.sh"
build=$1
game=$2
scratch=$(mktemp -d /tmp/tumblewick-install-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix

cmake --install "$build" --prefix "$prefix" >/dev/null

for f in bin/tumblewick bin/tumblewick-replay bin/tumblewick-watch bin/tumblewick-board share/tumblewick/gfx/player/down.bmp \
         share/tumblewick/maps/town.bmp share/tumblewick/wav/0.mp3 \
         share/applications/$app.desktop share/metainfo/$app.metainfo.xml \
         share/man/man6/tumblewick.6.gz share/man/man6/tumblewick-replay.6.gz share/man/man6/tumblewick-watch.6.gz share/man/man6/tumblewick-board.6.gz; do
  [ -e "$prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
check_icons "$prefix/share"

desktop-file-validate "$prefix/share/applications/$app.desktop"
appstreamcli validate --no-net --strict "$prefix/share/metainfo/$app.metainfo.xml" >/dev/null

play_installed "$game" "$prefix/bin/tumblewick-replay" "$prefix/share/tumblewick" "$scratch"
echo "install check passed"
