#!/bin/sh
# The windows as a real window manager (openbox, on a virtual X server) sees them: the game's
# window and tumblewick-watch's carry the desktop entry's StartupWMClass, and tell the window
# manager their smallest size, the picture's, so that a resize asked for smaller (300 x 200)
# leaves them whole. Then a session whose save folder cannot be written, and W in a game folder
# without tumblewick-watch, each said in one line.
# Skips (status 77) only when no X server can start.
#   window_manager_check.sh GAME_DIR DESKTOP_FILE
set -u
game=$1
class=$(sed -n 's/^StartupWMClass=//p' "$2")
work=$(mktemp -d /tmp/tumblewick-wm-XXXXXX)
xpid=
wmpid=
trap '[ -z "$wmpid" ] || kill "$wmpid" 2>/dev/null; [ -z "$xpid" ] || kill "$xpid" 2>/dev/null; rm -rf "$work"' EXIT
for tool in Xvfb openbox xdotool xprop; do
  command -v "$tool" >/dev/null || { echo "no $tool: skipped"; exit 77; }
done
. "$(dirname "$0")/virtual_display.sh"
start_display "$work" 1280x1024
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wmpid=$!
for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || { cat "$work/openbox.log"; echo "openbox never started"; exit 1; }
export XDG_DATA_HOME="$work/xdg" SDL_AUDIODRIVER=dummy
failed=0

# check_window NAME ID: its class, the smallest size it asks for, and the size a smaller resize leaves.
check_window() {
  got=$(xprop -id "$2" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\(.*\)"$/\1/p')
  [ "$got" = "$class" ] || { echo "$1's window class is '$got', not the desktop entry's '$class'"; failed=1; }
  hints=
  for _ in $(seq 50); do
    hints=$(xprop -id "$2" WM_NORMAL_HINTS)
    echo "$hints" | grep -q 'minimum size: 640 by 480' && break
    sleep 0.1
  done
  echo "$hints" | grep -q 'minimum size: 640 by 480' || { echo "$1 tells the window manager no smallest size:"; echo "$hints"; failed=1; }
  xdotool windowsize "$2" 300 200
  sleep 0.5
  size=$(xdotool getwindowgeometry "$2" | sed -n 's/^ *Geometry: //p')
  [ "${size%x*}" -ge 640 ] && [ "${size#*x}" -ge 480 ] || { echo "$1's window was made $size"; failed=1; }
}
tap() { xdotool keydown "$1"; sleep 0.1; xdotool keyup "$1"; sleep 0.3; }
# await_window WHAT ERRORS [focus]: the window of the program just started, in $id (given the
# keyboard when asked); its standard error shown if it never comes.
await_window() {
  id=$(timeout 30 xdotool search --sync --name '^Tumblewick' | head -n 1)
  [ -n "$id" ] || { cat "$2"; echo "$1's window never showed"; exit 1; }
  [ -z "${3:-}" ] || { xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"; sleep 0.3; }
}
# says_only WANTED ERRORS KEY...: the keys tapped into the game just started ($gamepid), which
# must end by itself having said WANTED and nothing else.
says_only() {
  wanted=$1 errors=$2
  shift 2
  await_window tumblewick "$errors" focus
  for key in "$@"; do tap "$key"; done
  wait "$gamepid" || { cat "$errors"; echo "the game did not end by itself"; exit 1; }
  [ "$(cat "$errors")" = "$wanted" ] || { echo "expected one line, $wanted:"; cat "$errors"; failed=1; }
}

# The game, from a folder of its own: its first start's help page, the title for a few seconds,
# then out; the record of that session is then watched.
mkdir "$work/here"
cd "$work/here"
timeout 120 "$game/tumblewick" --data "$game" 2>"$work/game.err" &
gamepid=$!
await_window tumblewick "$work/game.err" focus
check_window tumblewick "$id"
tap Escape  # the help page closes (Space would turn its page)
sleep 5
tap Escape
wait "$gamepid" || { cat "$work/game.err"; echo "the game did not end by itself"; exit 1; }

timeout 120 "$game/tumblewick-watch" "$XDG_DATA_HOME/tumblewick/last-session.txt" 2>"$work/watch.err" &
watchpid=$!
await_window tumblewick-watch "$work/watch.err"
check_window tumblewick-watch "$id"
wait "$watchpid" || { cat "$work/watch.err"; echo "tumblewick-watch did not end by itself"; exit 1; }

# A whole session whose save folder cannot be made (XDG_DATA_HOME is a file): the game says so
# once as it starts, naming the folder, plays, and keeps nothing anywhere.
touch "$work/afile"
XDG_DATA_HOME="$work/afile" timeout 120 "$game/tumblewick" --data "$game" 2>"$work/unkept.err" &
gamepid=$!
says_only "tumblewick: cannot keep your files in $work/afile/tumblewick/ (it cannot be made): nothing will be kept this time" \
  "$work/unkept.err" Escape Escape
[ -z "$(ls "$work/here")" ] || { ls "$work/here"; echo "the game wrote where it was started"; failed=1; }

# W on the title, with a best run kept, in a game folder that lacks tumblewick-watch (built in
# part): one line says what is missing, and the game plays on.
mkdir "$work/part"
cp -R "$game/tumblewick" "$game/gfx" "$game/maps" "$game/wav" "$work/part/"
mkdir -p "$work/part/runs"
cp "$XDG_DATA_HOME/tumblewick/last-session.txt" "$work/part/runs/best.txt"
version=$(sed -n 's/^# version: //p' "$work/part/runs/best.txt")
printf '{\n  "game": "Tumblewick",\n  "version": "%s",\n  "splits": [\n    {"name": "finish", "label": "Finished", "timeMs": 100000}\n  ]\n}\n' \
  "$version" > "$work/part/runs/best.json"
printf 'help-shown=1\n' > "$work/part/settings.ini"
(cd "$work/part" && timeout 120 ./tumblewick 2>"$work/part.err") &
gamepid=$!
# (A session's record is no run's: the game says so of it once as it starts.)
says_only "tumblewick: the best run is refused: runs/best.txt is a session's record, not a run's
tumblewick: cannot start $work/part/tumblewick-watch: it is not there" "$work/part.err" w Escape

[ "$failed" -eq 0 ] && echo "both windows carry the class $class and stay at least 640 x 480; an unkept session and a missing tumblewick-watch said so once"
exit "$failed"
