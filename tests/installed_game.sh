# Checks of an installed game, shared by install_check.sh and deb_check.sh (sourced, POSIX sh).

app=org.example.Tumblewick

# check_icons SHARE: the icon at every size under SHARE/icons/hicolor, each PNG as large as its folder says.
check_icons() {
  for size in 16 32 48 64 128 256; do
    icon=$1/icons/hicolor/${size}x${size}/apps/$app.png
    [ -e "$icon" ] || { echo "no ${size}px icon"; exit 1; }
    # The PNG's own header gives its size: width and height at bytes 16..23, big-endian.
    got=$(od -An -tu1 -j16 -N8 "$icon" | awk '{print $3*256+$4 "x" $7*256+$8}')
    [ "$got" = "${size}x${size}" ] || { echo "the ${size}px icon is $got"; exit 1; }
  done
}

# installed_files BIN PROGRAM...: the paths, under the prefix, of each program and its manual page.
installed_files() {
  bin=$1
  shift
  for program in "$@"; do echo "$bin/$program share/man/man6/$program.6.gz"; done
}

# check_docs DOC_DIR: the documentation folders, DOC_DIR/PACKAGE, as Debian keeps them. The game's
# README is the player's page (the keys, and nothing of building the game or of pages not
# installed), the runner's holds the formats it names, each copyright names the licences, and
# every page over 4 KB but the copyright is compressed.
check_docs() {
  for f in tumblewick/README.md.gz tumblewick-replay/replay.md.gz tumblewick-replay/records.md.gz            tumblewick/copyright tumblewick-replay/copyright tumblewick-board/copyright; do
    [ -f "$1/$f" ] || { echo "not in the documentation: $f"; exit 1; }
  done
  readme=$(gzip -dc "$1/tumblewick/README.md.gz")
  for wanted in '| arrows | walk |' 'last-session.txt' 'tumblewick-watch' '.local/share/tumblewick'; do
    echo "$readme" | grep -qF -- "$wanted" || { echo "the installed README does not say $wanted"; exit 1; }
  done
  for unwanted in 'make ' 'docs/' ']('; do
    echo "$readme" | grep -F -- "$unwanted" && { echo "the installed README is not the player's page: $unwanted"; exit 1; }
  done
  # The formats the README names, where they are.
  for page in $(echo "$readme" | grep -o '\.\./tumblewick-replay/[a-z]*\.md\.gz' | sort -u); do
    [ -f "$1/tumblewick/$page" ] || { echo "the installed README names $page, which is not there"; exit 1; }
  done
  for package in tumblewick tumblewick-replay tumblewick-board; do
    grep -q '^License: MIT$' "$1/$package/copyright" && grep -q '^License: CC-BY-4.0$' "$1/$package/copyright" ||
      { echo "the copyright of $package does not give the licences"; exit 1; }
  done
  for f in "$1"/tumblewick*/*; do
    case $f in *.gz|*/copyright) continue ;; esac
    [ "$(wc -c < "$f")" -le 4096 ] || { echo "over 4 KB and not compressed: $f"; exit 1; }
  done
}

# play_installed GAME_DIR RUNNER DATA_DIR SCRATCH: the same short play in the build's own game
# folder and by the installed RUNNER, run from another folder: the same picture shows, so the
# installed runner found every file of its data. That folder holds game data of its own, enough
# to play on (a sound, and the town a grass field), which an installed program never reads. The
# runner's own files stay in the folder it runs in, and its --help names its format's page where
# it is installed.
play_installed() {
  play='wait 50\nhold space 20\nuntil town 2000\nhold right 300\nshot %s\n'
  printf "$play" built.bmp > "$4/built.rep"
  (cd "$4" && "$1/tumblewick-replay" built.rep)
  mkdir -p "$4/elsewhere/gfx" "$4/elsewhere/maps" "$4/elsewhere/wav"
  cp "$1/wav/0.mp3" "$4/elsewhere/wav/"
  (
    cd "$4/elsewhere"
    printf "${play}hold s 20\n" installed.bmp > play.rep
    "$2" play.rep
    cmp "$4/built.bmp" installed.bmp
    [ -e screen.bmp ] || { echo "the screenshot was not written in the working folder"; exit 1; }
    [ ! -e "$3/screen.bmp" ] || { echo "the screenshot went into the data folder"; exit 1; }
    rm play.rep installed.bmp screen.bmp
    format=$("$2" --help | grep -o '/[^ ]*/replay\.md\.gz')
    [ -f "$format" ] && [ "$format" -ef "$3/../doc/tumblewick-replay/replay.md.gz" ] ||
      { "$2" --help; echo "the runner's --help does not name its installed format page"; exit 1; }
  )
}

# board_about BOARD FOLDER: what the board, started on a free port over a database in FOLDER,
# answers at /api/board (what it verifies against), or nothing when it does not start.
board_about() {
  mkdir -p "$2"
  "$1" --listen 127.0.0.1:0 --database "$2/board.sqlite" --web none --workers 1 >"$2/board.out" 2>&1 &
  board=$!
  tries=0
  until grep -q '^tumblewick-board: the board is at ' "$2/board.out" || ! kill -0 "$board" 2>/dev/null; do
    tries=$((tries + 1))
    [ "$tries" -lt 300 ] || break
    sleep 0.1
  done
  address=$(grep -o 'http://127\.0\.0\.1:[0-9]*/' "$2/board.out" || true)
  [ -z "$address" ] ||
    python3 -c 'import sys, urllib.request; print(urllib.request.urlopen(sys.argv[1] + "api/board").read().decode())' \
      "$address" || true
  kill "$board" 2>/dev/null || true
  wait "$board" || true
}

# serve_installed BOARD GAME_DIR SCRATCH: the installed board starts, finding its verifier, the
# installed replay runner beside it, and verifies against what the build's own board does: this
# game's version, rules and data.
serve_installed() {
  installed=$(board_about "$1" "$3/installed-board")
  built=$(board_about "$2/tumblewick-board" "$3/built-board")
  [ -n "$installed" ] || { cat "$3/installed-board/board.out"; echo "the installed board did not start"; exit 1; }
  [ "$installed" = "$built" ] && echo "$installed" | grep -q '"rules":[0-9]' ||
    { echo "installed: $installed"; echo "built: $built"; echo "the installed board verifies against another game"; exit 1; }
}
