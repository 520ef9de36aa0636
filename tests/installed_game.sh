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

# play_installed GAME_DIR RUNNER DATA_DIR SCRATCH: the same short play in the build's own game
# folder and by the installed RUNNER, run from an empty folder: the same picture shows, so the
# installed runner found every file of its data. Its own files stay in the folder it runs in.
play_installed() {
  play='wait 50\nhold space 20\nuntil town 2000\nhold right 300\nshot %s\n'
  printf "$play" built.bmp > "$4/built.rep"
  (cd "$4" && "$1/tumblewick-replay" built.rep)
  mkdir "$4/elsewhere"
  (
    cd "$4/elsewhere"
    printf "${play}hold s 20\n" installed.bmp > play.rep
    "$2" play.rep
    cmp "$4/built.bmp" installed.bmp
    [ -e screen.bmp ] || { echo "the screenshot was not written in the working folder"; exit 1; }
    [ ! -e "$3/screen.bmp" ] || { echo "the screenshot went into the data folder"; exit 1; }
  )
}
