# A virtual X server of its own for a window check (sourced, POSIX sh).
# start_display WORK SIZE: Xvfb of SIZE ("1024x768") on a display number it picks itself, so that
# checks run at once never meet; DISPLAY exported, its process in $xpid for the caller's trap.
# Exits with 77 (skipped) when no X server will start.
start_display() {
  : > "$1/display"
  Xvfb -displayfd 3 -screen 0 "${2}x24" -nolisten tcp 3>"$1/display" 2>"$1/xvfb.log" &
  xpid=$!
  for _ in $(seq 100); do [ -s "$1/display" ] && break; sleep 0.1; done
  [ -s "$1/display" ] || { echo "no X server would start: skipped"; exit 77; }
  DISPLAY=:$(cat "$1/display")
  export DISPLAY
}
