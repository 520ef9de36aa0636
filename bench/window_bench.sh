#!/bin/sh
# The window's own cost beside a plain SDL loop, in real windows on a virtual X server: the
# desktop is 1024 x 768 for the 1x runs (the game's window opens at 1x there) and 2560 x 1600
# for the 3x runs. For every run: passes per second, processor time per pass of the program
# (all its threads) and of the X server. Usage: window_bench.sh BENCH_PROGRAM GAME_DIR [PASSES]
set -eu
bench=$1
game=$2
passes=${3:-1000}
scratch=$(mktemp -d /tmp/tumblewick-bench-XXXXXX)
xpid=
stop_x() { [ -z "$xpid" ] || kill "$xpid" 2>/dev/null || true; xpid=; }
trap 'stop_x; rm -rf "$scratch"' EXIT
ticks=$(getconf CLK_TCK)

start_x() {
  : > "$scratch/display"
  Xvfb -displayfd 3 -screen 0 "$1"x24 -nolisten tcp 3>"$scratch/display" 2>"$scratch/xvfb.log" &
  xpid=$!
  for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
  DISPLAY=:$(cat "$scratch/display")
  export DISPLAY
}

x_ticks() { awk '{print $14 + $15}' "/proc/$xpid/stat"; }

# run LABEL [VAR=VALUE] MODE [SCALE]
run() {
  label=$1
  shift
  before=$(x_ticks)
  line=$(cd "$game" && env "$@" 2>/dev/null)
  after=$(x_ticks)
  awk -v l="$label" -v s="$line" -v t=$((after - before)) -v hz="$ticks" -v n="$passes" \
    'BEGIN { printf "%-22s %s %7.3f ms X/pass\n", l, s, t * 1000 / hz / n }'

}

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(uname -sr)"
echo "SDL $(dpkg-query -W -f='${Version}' libsdl2-2.0-0), Xvfb $(dpkg-query -W -f='${Version}' xvfb), Mesa $(dpkg-query -W -f='${Version}' libgl1-mesa-dri 2>/dev/null || echo none)"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for setup in "1024x768 1" "2560x1600 3"; do
  set -- $setup
  start_x "$1"
  run "plain SDL loop" "$bench" plain "$passes" "$2"
  run "ours" "$bench" ours "$passes"
  run "ours, OpenGL forced" SDL_RENDER_DRIVER=opengl "$bench" ours "$passes"
  run "the game, in the town" "$bench" game "$passes"
  stop_x
done
# The pause alone, the old spinning one beside ours (no window needed).
"$bench" pause "$passes" 2>/dev/null | sed 's/^/pause: /'
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
