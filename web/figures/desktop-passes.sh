#!/bin/sh
# The desktop window's passes per second in the town, for comparison with the web version's
# (docs/web.md): the game runs in a virtual X display (Xvfb), Space starts a game, and gdb reads
# the main loop's pass counter twice, SECONDS apart. Needs xvfb, xdotool and gdb.
#   desktop-passes.sh GAME_FOLDER [SECONDS]
set -eu
game=$1 seconds=${2:-30}
cd "$game"
exec xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
  seconds=$1
  ./tumblewick 2>/dev/null & pid=$!
  trap "kill $pid 2>/dev/null" EXIT
  xdotool search --sync --name Tumblewick windowactivate --sync >/dev/null 2>&1 || true
  xdotool key space
  sleep 2
  read_passes() { gdb -p $pid -batch -ex "print (long)LoopPasses" 2>/dev/null | sed -n "s/^\$1 = //p"; }
  a=$(read_passes); t0=$(date +%s.%N)
  sleep "$seconds"
  b=$(read_passes); t1=$(date +%s.%N)
  awk -v a="$a" -v b="$b" -v t0="$t0" -v t1="$t1" "BEGIN { printf \"desktop town passes %.1f per second (%d passes in %.1f s)\\n\", (b - a) / (t1 - t0), b - a, t1 - t0 }"
' sh "$seconds"
