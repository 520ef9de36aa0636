#!/bin/sh
# The install as a player's system sees it: `cmake --install` into a scratch prefix, the desktop
# file and the AppStream metainfo checked by Debian's own validators, and the installed game run
# once through the replay runner from a folder that is not its data folder.
# Usage: install_check.sh BUILD_DIR GAME_DIR
set -eu
build=$1
game=$2
scratch=$(mktemp -d /tmp/tumblewick-install-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
app=org.example.Tumblewick

cmake --install "$build" --prefix "$prefix" >/dev/null

for f in bin/tumblewick bin/tumblewick-replay share/tumblewick/gfx/player/down.bmp \
         share/tumblewick/maps/town.bmp share/tumblewick/wav/0.mp3 \
         share/applications/$app.desktop share/metainfo/$app.metainfo.xml; do
  [ -e "$prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
for size in 16 32 48 64 128 256; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/$app.png
  [ -e "$icon" ] || { echo "no ${size}px icon"; exit 1; }
  # The PNG's own header gives its size: width and height at bytes 16..23, big-endian.
  got=$(od -An -tu1 -j16 -N8 "$icon" | awk '{print $3*256+$4 "x" $7*256+$8}')
  [ "$got" = "${size}x${size}" ] || { echo "the ${size}px icon is $got"; exit 1; }
done

desktop-file-validate "$prefix/share/applications/$app.desktop"
appstreamcli validate --no-net --strict "$prefix/share/metainfo/$app.metainfo.xml" >/dev/null

# The same short play in the build's own game folder and from the installed game, run from an
# empty folder: the same picture shows, so the installed game found every file of its data.
printf 'wait 50\nhold space 20\nuntil town 2000\nhold right 300\nshot %s\n' "$scratch/built.bmp" > "$scratch/built.rep"
(cd "$game" && ./tumblewick-replay "$scratch/built.rep")
mkdir "$scratch/elsewhere"
cd "$scratch/elsewhere"
printf 'wait 50\nhold space 20\nuntil town 2000\nhold right 300\nshot installed.bmp\nhold s 20\n' > play.rep
"$prefix/bin/tumblewick-replay" play.rep
cmp "$scratch/built.bmp" installed.bmp
# A replay keeps the game's own files in the folder it runs in, never in the data folder.
[ -e screen.bmp ] || { echo "the screenshot was not written in the working folder"; exit 1; }
[ ! -e "$prefix/share/tumblewick/screen.bmp" ] || { echo "the screenshot went into the data folder"; exit 1; }
echo "install check passed"
