#!/bin/sh
# The window on a small virtual desktop, 1280 x 1024: `--scale 3` (1920 x 1440) is lowered to the
# largest scale that fits, 2, with one line saying so; `--scale 2` fits and opens as asked, with
# nothing said. Skips (status 77) only when no X server can start.
#   window_scale_check.sh GAME_DIR
set -u
game=$1
work=$(mktemp -d /tmp/tumblewick-scale-XXXXXX)
xpid=
gamepid=
trap '[ -z "$gamepid" ] || kill "$gamepid" 2>/dev/null; [ -z "$xpid" ] || kill "$xpid" 2>/dev/null; rm -rf "$work"' EXIT
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "no Xvfb or xdotool: skipped"; exit 77; }
mkdir "$work/game" "$work/home"
cp -R "$game/gfx" "$game/maps" "$game/wav" "$game/tumblewick" "$work/game/"
. "$(dirname "$0")/virtual_display.sh"
start_display "$work" 1280x1024

failed=0
# check SCALE WANTED-WIDTH WANTED-HEIGHT WANTED-STDERR
check() {
  cd "$work/game" || exit 1
  HOME="$work/home" SDL_AUDIODRIVER=dummy timeout 60 ./tumblewick --scale "$1" 2>"$work/said" &
  gamepid=$!
  id=$(timeout 30 xdotool search --sync --name Tumblewick | head -n 1)
  [ -n "$id" ] || { echo "--scale $1: the game's window never showed"; exit 1; }
  eval "$(xdotool getwindowgeometry --shell "$id")"
  kill "$gamepid" 2>/dev/null
  wait "$gamepid" 2>/dev/null
  gamepid=
  said=$(cat "$work/said")
  if [ "${WIDTH}x${HEIGHT}" != "$2x$3" ] || [ "$said" != "$4" ]; then
    echo "FAILED: --scale $1 opened ${WIDTH}x${HEIGHT} (wanted $2x$3) and said:"
    cat "$work/said"
    echo "(wanted: $4)"
    failed=1
  fi
}
check 3 1280 960 "tumblewick: a scale of 3 does not fit the 1280 x 1024 desktop; the window opens at 2"
check 2 1280 960 ""
[ "$failed" -eq 0 ] && echo "--scale 3 on a 1280 x 1024 desktop opened at 2, saying so; --scale 2 as asked"
exit $failed
