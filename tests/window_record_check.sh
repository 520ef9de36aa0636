#!/bin/sh
# A session in a real window on a virtual X server, its keys sent by xdotool: the first start's
# help page closed by Escape, a new game, a few steps, F2 for the run timer, S for a screenshot, then Escape, y and Escape on the title. Its
# last-session.txt, replayed by the runner in a fresh copy of the game folder, must write the
# same screen.bmp, byte for byte. Then W on the title, with that record as the best run: it plays
# in tumblewick-watch's window and the title comes back, the player's save.dat untouched.
# Skips (status 77) only when no X server can start.
#   window_record_check.sh GAME_DIR
set -u
game=$1
work=$(mktemp -d /tmp/tumblewick-record-XXXXXX)
xpid=
trap '[ -z "$xpid" ] || kill "$xpid" 2>/dev/null; [ -n "${KEEP_RECORD_CHECK:-}" ] || rm -rf "$work"' EXIT
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "no Xvfb or xdotool: skipped"; exit 77; }
for copy in played replayed; do
  mkdir "$work/$copy"
  cp -R "$game/gfx" "$game/maps" "$game/wav" "$game/tumblewick" "$game/tumblewick-replay" "$game/tumblewick-watch" "$work/$copy/"
done
. "$(dirname "$0")/virtual_display.sh"
start_display "$work" 1024x768

# The game in the played folder, its window found and given the keyboard.
start_game() {
  (cd "$work/played" && SDL_AUDIODRIVER=dummy timeout 120 ./tumblewick) &
  gamepid=$!
  id=$(timeout 30 xdotool search --sync --name Tumblewick | head -n 1)
  [ -n "$id" ] || { echo "the game's window never showed"; kill "$gamepid" 2>/dev/null; exit 1; }
  focus
  sleep 0.5
}
focus() { xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"; }
tap() { xdotool keydown "$1"; sleep "${2:-0.1}"; xdotool keyup "$1"; sleep 0.2; }

start_game
tap Escape                # the help page of a first start closes (Space would turn its page)...
sleep 0.3
tap space                 # ...and a new game
sleep 0.3
tap Down 0.4              # a few steps
tap Right 0.3
tap F2                    # the run timer shows
sleep 1.2
tap s 0.15                # the screenshot, timer and all
tap Escape                # the quit prompt...
xdotool type y            # ...back to the title...
sleep 0.5
tap Escape                # ...and out
wait "$gamepid"
status=$?
[ "$status" -eq 0 ] || { echo "the game ended with status $status"; exit 1; }
[ -s "$work/played/screen.bmp" ] || { echo "the window wrote no screen.bmp"; exit 1; }
[ -s "$work/played/last-session.txt" ] || { echo "the window wrote no last-session.txt"; exit 1; }
grep -q '^press f2' "$work/played/last-session.txt" || { echo "the record holds no F2"; exit 1; }
grep -qx 'help' "$work/played/last-session.txt" || { echo "the record does not say the help page came first"; exit 1; }
cp "$work/played/last-session.txt" "$work/replayed/"
(cd "$work/replayed" && timeout 120 ./tumblewick-replay last-session.txt) || { echo "the replay failed"; exit 1; }
if ! cmp "$work/played/screen.bmp" "$work/replayed/screen.bmp"; then
  echo "the replay's screen.bmp differs from the window's; the record:"
  cat "$work/played/last-session.txt"
  exit 1
fi
lines=$(grep -c . "$work/played/last-session.txt")

# W on the title: the record plays in a window of its own (to its end, where it quits by itself).
mkdir "$work/played/runs"
cp "$work/played/last-session.txt" "$work/played/runs/best.txt"
printf '{\n  "game": "Tumblewick",\n  "version": "v0.4",\n  "splits": [\n    {"name": "finish", "label": "Finished", "timeMs": 100000}\n  ]\n}\n' > "$work/played/runs/best.json"
printf 'd\000\000\000' > "$work/played/save.dat"  # a best time of 100 s, the player's own
start_game
tap w
watched=no
for _ in $(seq 50); do pgrep -f "tumblewick-watch --data .* runs/best.txt" >/dev/null && { watched=yes; break; }; sleep 0.1; done
[ "$watched" = yes ] || { echo "W on the title started no tumblewick-watch"; kill "$gamepid" 2>/dev/null; exit 1; }
for _ in $(seq 600); do pgrep -f "tumblewick-watch --data .* runs/best.txt" >/dev/null || break; sleep 0.1; done
sleep 0.5
focus
sleep 0.3
tap Escape                # the title again: out
wait "$gamepid"
status=$?
[ "$status" -eq 0 ] || { echo "the game ended with status $status after the watch"; exit 1; }
[ "$(od -An -t d4 "$work/played/save.dat" | tr -d ' ')" -eq 100 ] || { echo "watching changed the player's save.dat"; exit 1; }
echo "window and replay wrote the same screen.bmp ($lines record lines); W played it again and came back"
