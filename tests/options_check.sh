#!/bin/sh
# The programs' command lines as a player types them: --help and --version print and exit 0
# (the version on one line, then who made the game and its licences), an option not known prints
# one line and exits 2, and --data names where the data are.
game=$1
failed=0
check() {  # check WANTED-STATUS WANTED-LINES PROGRAM ARGS...
    want=$1 lines=$2
    shift 2
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy timeout 20 "$@" 2>&1)
    status=$?
    count=$(printf '%s\n' "$out" | grep -c .)
    if [ "$status" -ne "$want" ] || { [ "$lines" != any ] && [ "$count" -ne "$lines" ]; }; then
        echo "FAILED: $* exited $status (wanted $want) with $count lines (wanted $lines):"
        printf '%s\n' "$out"
        failed=1
        return 1
    fi
}
check 0 any "$game/tumblewick" --help
check 0 2 "$game/tumblewick" --version
check 2 1 "$game/tumblewick" --bogus
check 2 1 "$game/tumblewick" --scale 0
check 0 any "$game/tumblewick-replay" --help
check 0 2 "$game/tumblewick-replay" --version
check 2 1 "$game/tumblewick-replay" --bogus
check 0 any "$game/tumblewick-watch" --help
check 0 2 "$game/tumblewick-watch" --version
check 2 1 "$game/tumblewick-watch" --bogus
check 2 1 "$game/tumblewick-watch"
# A data folder named that holds no data: one line naming it, exit 1, before any window. One
# that does is taken from anywhere: the game gets as far as the window (none here, one line).
check 1 1 "$game/tumblewick" --data /nonexistent
home=$(mktemp -d)
(cd / && HOME=$home check 1 1 "$game/tumblewick" --data "$game") || failed=1
rm -rf "$home"
"$game/tumblewick" --version | grep -qx "tumblewick [0-9][0-9.]*" || { echo "FAILED: --version"; failed=1; }
"$game/tumblewick-replay" --version | grep -q "MIT licence; .* CC BY 4\.0" || { echo "FAILED: --version names no licence"; failed=1; }
# The board: the same three answers, a value that is not right is an unknown option's status, and
# every option its --help lists is in its manual page.
check 0 any "$game/tumblewick-board" --help
check 0 2 "$game/tumblewick-board" --version
check 2 1 "$game/tumblewick-board" --bogus
check 2 1 "$game/tumblewick-board" --workers many
"$game/tumblewick-board" --version | head -1 | grep -qx "tumblewick-board [0-9][0-9.]*" || { echo "FAILED: the board's --version"; failed=1; }
"$game/tumblewick-board" --version | grep -q "MIT licence" || { echo "FAILED: the board's --version names no licence"; failed=1; }
man=$(dirname "$0")/../dist/tumblewick-board.6
for option in $("$game/tumblewick-board" --help | grep -o '^  --[a-z-]*'); do
  grep -q -- "$(printf '%s' "$option" | sed 's/-/\\\\-/g')" "$man" || { echo "FAILED: $option is not in the manual page"; failed=1; }
done
exit $failed
