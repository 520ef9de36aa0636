#!/bin/sh
# A map of any width compiles: its rows are padded to whole words in the picture, as every BMP's
# are, and the game's reader skips the padding.
#   map_width_check.sh ASSETC
set -eu
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/narrow.map" <<'MAP'
size 5 2
legend
a FF0000 red
b 00FF00 green
c 0000FF blue
grid
abcab
cabca
MAP
"$1" map "$work/narrow.map" "$work/narrow.bmp" || { echo "a map five cells wide was refused"; exit 1; }
# 54 bytes of header, then two rows of 5 pixels (15 bytes) and one byte of padding, the bottom row first.
size=$(wc -c < "$work/narrow.bmp")
[ "$size" -eq 86 ] || { echo "the picture is $size bytes, not 86"; exit 1; }
rows=$(od -An -tx1 -j54 -v "$work/narrow.bmp" | tr -d ' \n')
# the bottom row "cabca", a byte of padding, the top row "abcab", a byte of padding (each pixel
# blue, green, red)
want=ff00000000ff00ff00ff00000000ff000000ff00ff00ff00000000ff00ff0000
[ "$rows" = "$want" ] || { echo "the rows read back as $rows"; exit 1; }
echo "map width: a map five cells wide compiles with its rows padded"
