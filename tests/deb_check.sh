#!/bin/sh
# The Debian packages as Debian builds them and as dpkg installs them. `make deb` (dpkg-buildpackage
# from debian/) in two fresh clones of the last commit, in folders of different names and depths,
# one under umask 022 in UTC and the C locale, the other under umask 077 on New Zealand's clock and
# in C.UTF-8: every package the same bytes, xz within, every time in it the changelog's. Each
# package unpacked with `dpkg -x`: every file where Debian keeps it, readable by all (folders
# 0755, files 0644, programs 0755, all root's), no file in two packages, every program hardened,
# the dependencies each package's programs need and none of another's, the board's and the
# runner's none of SDL; and every compile line with dpkg-buildflags' flags, once. lintian on the .changes: no error, no warning. Then all unpacked into one
# root: the installed runner and board played and started, the installed game started from
# another folder, and the autopkgtest tests of debian/tests run against that root. Last, where
# mmdebstrap can make a clean Debian 12 root from the machine's apt sources, the board's package
# installed there pulls nothing of SDL, X11, Wayland or sound, and purged leaves nothing.
# Usage: deb_check.sh SOURCE_DIR GAME_DIR WALKTHROUGH VERSION PACKAGE:PROGRAM,PROGRAM...
set -eu
. "$(dirname "$0")/installed_game.sh"
source=$1
game=$2
walkthrough=$3
version=$4
shift 4
entries="tumblewick-data: tumblewick-web: $*"
git -C "$source" rev-parse --git-dir >/dev/null 2>&1 || { echo "not a git checkout: skipped"; exit 77; }
scratch=$(mktemp -d /tmp/tumblewick-deb-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
arch=$(dpkg --print-architecture)

# The changelog and the AppStream releases name the version the title shows first.
[ "$(dpkg-parsechangelog -l "$source/debian/changelog" -S Version)" = "$version" ] ||
  { echo "debian/changelog does not begin with $version"; exit 1; }
grep -m1 '<release ' "$source/dist/$app.metainfo.xml" | grep -q "version=\"$version\"" ||
  { echo "the metainfo's newest release is not $version"; exit 1; }

pids=
for build in "one/tumblewick 022 UTC C" "another/place/tw-game 077 Pacific/Auckland C.UTF-8"; do
  set -- $build
  (
    umask "$2"
    git clone -q "$source" "$scratch/$1"
    log=$scratch/$(basename "$1").log
    env -u SOURCE_DATE_EPOCH -u LANG -u LANGUAGE TZ="$3" LC_ALL="$4" DEB_BUILD_OPTIONS="nocheck parallel=4" \
      make -C "$scratch/$1" deb >"$log" 2>&1 || { tail -80 "$log"; exit 1; }
  ) &
  pids="$pids $!"
done
for pid in $pids; do wait "$pid" || exit 1; done
one=$scratch/one/tumblewick/build/debian
other=$scratch/another/place/tw-game/build/debian
# Every compile line of the build carries dpkg-buildflags' flags once.
compiles=$(grep -E '^/usr/bin/c\+\+ .* -c ' "$scratch/tumblewick.log" || true)
[ -n "$compiles" ] || { echo "the build's log shows no compile line"; exit 1; }
twice=$(echo "$compiles" | grep -E -- '-fstack-protector-strong .*-fstack-protector-strong|-D_FORTIFY_SOURCE=2 .*-D_FORTIFY_SOURCE=2' || true)
[ -z "$twice" ] || { echo "$twice" | head -1; echo "a compile line carries dpkg-buildflags' flags twice"; exit 1; }
echo "$compiles" | grep -v -- '-fstack-protector-strong' | head -1 | grep . && { echo "a compile line lacks dpkg-buildflags' flags"; exit 1; }
changes=$one/tumblewick_${version}_$arch.changes
[ -f "$changes" ] || { ls "$one"; echo "no .changes was made"; exit 1; }

# What a package holds besides its programs, their manual pages and its changelog and copyright;
# the folders it may also hold files in; the libraries it must depend on (found by dpkg-shlibdeps
# from what its programs link, not written by hand), and those it must not.
expect() {
  files= places=- needs= shuns=
  case $1 in
    tumblewick-data)
      files="usr/share/tumblewick/gfx/player/down.bmp usr/share/tumblewick/maps/town.bmp usr/share/tumblewick/wav/0.mp3"
      places="usr/share/tumblewick/(gfx|maps|wav)" ;;
    tumblewick-replay)
      files="usr/share/doc/tumblewick-replay/replay.md.gz usr/share/doc/tumblewick-replay/records.md.gz"
      needs="tumblewick-data libc6 libstdc++6"
      shuns="libsdl2 libcpp-httplib libpqxx libpq5 libsqlite3 libssl tumblewick(" ;;
    tumblewick)
      files="usr/share/applications/$app.desktop usr/share/metainfo/$app.metainfo.xml usr/share/doc/tumblewick/README.md.gz"
      places="usr/share/(applications|metainfo|icons/hicolor)"
      needs="tumblewick-data tumblewick-replay libc6 libsdl2-2.0-0 libsdl2-mixer-2.0-0 libstdc++6"
      shuns="libcpp-httplib libpqxx libpq5 libsqlite3 libssl" ;;
    tumblewick-web)
      files="usr/share/tumblewick/web/index.html usr/share/tumblewick/web/tumblewick.pack"
      places="usr/share/tumblewick/web" ;;
    tumblewick-board)
      files="usr/share/doc/tumblewick-board/board.md.gz etc/tumblewick-board.conf"
      places="etc/tumblewick-board\\.conf|lib/systemd/system/tumblewick-board\\.service|usr/share/lintian/overrides/tumblewick-board"
      needs="tumblewick-data tumblewick-replay tumblewick-web libc6 libstdc++6 libcpp-httplib libpqxx libsqlite3-0 libssl3"
      shuns="libsdl2 tumblewick(" ;;
    *) echo "deb_check.sh knows no package $1"; exit 1 ;;
  esac
}

for deb in "$one"/*.deb; do
  name=$(basename "$deb")
  cmp "$deb" "$other/$name" || { echo "two builds of the same commit made different packages $name"; exit 1; }
done
[ "$(ls "$one"/*.deb | wc -l)" -eq "$(ls "$other"/*.deb | wc -l)" ] || { echo "the two builds made different packages"; exit 1; }
# The page the web package serves a player holds none of the browser test's probe.
web_deb=$(ls "$one/tumblewick-web_${version}_"*.deb)
dpkg-deb --fsys-tarfile "$web_deb" | tar -xOf - ./usr/share/tumblewick/web/tumblewick.js > "$scratch/tumblewick.js"
[ -s "$scratch/tumblewick.js" ] || { echo "tumblewick-web: no tumblewick.js"; exit 1; }
grep -q twProbe "$scratch/tumblewick.js" && { echo "tumblewick-web: the player's game holds the browser test's probe"; exit 1; }
stamp=$(TZ=UTC date -d "@$(dpkg-parsechangelog -l "$source/debian/changelog" -S Timestamp)" '+%Y-%m-%d %H:%M')

for entry in $entries; do
  package=${entry%%:*}
  programs=$(echo "${entry#*:}" | tr , ' ')
  expect "$package"
  deb=$(ls "$one/${package}_${version}_"*.deb 2>/dev/null || true)
  [ -n "$deb" ] || { echo "no package $package; made:"; ls "$one"; exit 1; }
  [ "$(dpkg-deb -f "$deb" Package Version Section | tr '\n' ' ')" = "Package: $package Version: $version Section: games " ] ||
    { dpkg-deb -f "$deb"; exit 1; }
  [ "$(ar t "$deb" | tr '\n' ' ')" = "debian-binary control.tar.xz data.tar.xz " ] ||
    { ar t "$deb"; echo "$package: not compressed with xz"; exit 1; }
  each=$(dpkg-deb -f "$deb" Depends | tr -d ' ' | tr ',' '\n')
  for lib in $needs; do
    echo "$each" | grep -q "^$lib[^(]*(" || { echo "$package: Depends lacks $lib: $each"; exit 1; }
  done
  for lib in $shuns; do
    echo "$each" | grep -qF "$lib" && { echo "$package: Depends has $lib: $each"; exit 1; }
  done

  # Every file's mode, owner and time as an installed system must have them.
  listing=$(dpkg-deb --fsys-tarfile "$deb" | TZ=UTC tar -tv)
  wrong=$(echo "$listing" | awk -v stamp="$stamp" '
    { mode = $1; who = $2; when = $4 " " $5; path = $6 }
    who != "root/root" || when != stamp { print; next }
    mode ~ /^d/ && mode != "drwxr-xr-x" { print; next }
    mode ~ /^-/ && path ~ /^\.\/usr\/games\// && mode != "-rwxr-xr-x" { print; next }
    path == "./etc/tumblewick-board.conf" { if (mode != "-rw-------") print; next }
    mode ~ /^-/ && path !~ /^\.\/usr\/games\// && mode != "-rw-r--r--" { print }')
  [ -z "$wrong" ] || { echo "$package: not as an installed system must have them ($stamp, root's, 0755 and 0644):"; echo "$wrong"; exit 1; }

  root=$scratch/$package
  dpkg -x "$deb" "$root"
  for f in $files usr/share/doc/$package/changelog.gz usr/share/doc/$package/copyright \
           $(installed_files games $programs | tr ' ' '\n' | sed 's|^|usr/|'); do
    [ -f "$root/$f" ] || { echo "not in $package: /$f"; exit 1; }
  done
  cmp "$root/usr/share/doc/$package/copyright" "$scratch/one/tumblewick/debian/copyright"
  pages=$(for p in $programs; do printf '%s|' "$p.6.gz"; done)
  stray=$(cd "$root" && find . ! -type d | sed 's|^\./||' |
    grep -Ev "^(usr/games/($(echo $programs | tr ' ' '|'))|usr/share/man/man6/(${pages%|})|usr/share/doc/$package/.*|($places)(/.*)?)\$" || true)
  [ -z "$stray" ] || { echo "in $package, outside its places:"; echo "$stray"; exit 1; }
  (cd "$root" && find . ! -type d) >> "$scratch/files"

  # Every program built with Debian's hardening. Debian 12 gives no control-flow protection: its
  # dpkg-buildflags has no such feature and its C library's start-up files carry no mark of it,
  # so no program linked there can have it.
  for program in $programs; do
    hardening-check --nocfprotection "$root/usr/games/$program" >"$scratch/hardening.txt" ||
      { cat "$scratch/hardening.txt"; echo "$program is not hardened as Debian's programs are"; exit 1; }
  done
done
twice=$(sort "$scratch/files" | uniq -d)
[ -z "$twice" ] || { echo "in two packages:"; echo "$twice"; exit 1; }
[ -e "$source/dist/tumblewick-board.service" ] && { [ -f "$scratch/tumblewick-board/lib/systemd/system/tumblewick-board.service" ] ||
  { echo "the board's package lacks its unit"; exit 1; }; }
grep -q 'deb-systemd-helper' "$(dpkg-deb -e "$(ls "$one"/tumblewick-board_*.deb)" "$scratch/board-control" && echo "$scratch/board-control/postinst")" ||
  { echo "the board's package does not enable its unit"; exit 1; }
grep -q 'rm -rf /var/lib/tumblewick-board' "$scratch/board-control/postrm" || { echo "purging the board keeps its runs"; exit 1; }
grep -qx /etc/tumblewick-board.conf "$scratch/board-control/conffiles" || { echo "the board's configuration is no conffile"; exit 1; }
check_icons "$scratch/tumblewick/usr/share"

lintian --fail-on error,warning "$changes" >"$scratch/lintian.txt" 2>&1 ||
  { cat "$scratch/lintian.txt"; echo "lintian fails the packages"; exit 1; }

# All installed, as dpkg puts them on one system.
root=$scratch/root
for deb in "$one"/*.deb; do dpkg -x "$deb" "$root"; done
check_docs "$root/usr/share/doc"
play_installed "$game" "$root/usr/games/tumblewick-replay" "$root/usr/share/tumblewick" "$scratch"
serve_installed "$root/usr/games/tumblewick-board" "$game" "$scratch"
# The game itself, started with no display, stops at the window; before that it has found its
# data beside /usr/games, though the folder it is started in holds data too, and, as an installed
# game, made its own folder under XDG_DATA_HOME and written nothing where it was started.
before=$(ls -R "$scratch/elsewhere")
(cd "$scratch/elsewhere" && env -u DISPLAY -u WAYLAND_DISPLAY XDG_DATA_HOME="$scratch/xdg" \
  SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy timeout 20 "$root/usr/games/tumblewick" 2>"$scratch/game.err") || true
[ -d "$scratch/xdg/tumblewick" ] ||
  { cat "$scratch/game.err"; echo "the installed game did not take itself for installed"; exit 1; }
[ "$(ls -R "$scratch/elsewhere")" = "$before" ] ||
  { ls -R "$scratch/elsewhere"; echo "the installed game wrote into the folder it was started in"; exit 1; }

# The autopkgtest tests, as autopkgtest runs them from the source, on the unpacked root.
for t in $(sed -n 's/^Tests: //p' "$source/debian/tests/control"); do
  mkdir -p "$scratch/autopkgtest/$t"
  (cd "$source" && TW_ROOT=$root TW_WALKTHROUGH=$walkthrough AUTOPKGTEST_TMP=$scratch/autopkgtest/$t \
    sh "debian/tests/$t") >"$scratch/autopkgtest/$t.log" 2>&1 ||
    { cat "$scratch/autopkgtest/$t.log"; echo "the autopkgtest test $t fails"; exit 1; }
done

# A clean Debian 12 root with packages installed, then purged: clean_root NAME PACKAGE... leaves
# in $scratch/NAME.txt the packages installed there, and fails when the purge leaves anything of
# the game's. (apt installs the packages from inside the root: they are copied in, at the same
# path, first.)
# Every package of the game's purged there at once.
cat > "$scratch/purge.sh" <<'PURGE'
dpkg --purge $(dpkg-query -W -f='${Package}\n' 'tumblewick*')
PURGE
clean_root() {
  name=$1
  shift
  includes=
  for package in "$@"; do includes="$includes --include=$(ls "$one/${package}_${version}_"*.deb)"; done
  # shellcheck disable=SC2086
  mmdebstrap --variant=apt --quiet $includes \
    --setup-hook="mkdir -p \"\$1$one\" && cp '$one'/*.deb \"\$1$one/\"" \
    --customize-hook="chroot \"\$1\" dpkg-query -W -f='\${Package}\n' > '$scratch/$name.txt'" \
    --customize-hook='mkdir -p "$1/var/lib/tumblewick-board" && echo runs > "$1/var/lib/tumblewick-board/board.sqlite"' \
    --customize-hook="chroot \"\$1\" sh < '$scratch/purge.sh'" \
    --customize-hook="rm -r \"\$1$scratch\"" \
    --customize-hook="find \"\$1\" -path \"\$1/proc\" -prune -o -name '*tumblewick*' -print | grep -Ev '/var/(cache|log|lib/apt)/' > '$scratch/$name-left.txt' || true" \
    bookworm "$scratch/$name.tar" >"$scratch/$name.log" 2>&1 || { cat "$scratch/$name.log"; echo "$* do not install into a clean root"; exit 1; }
  for package in "$@"; do
    grep -qx "$package" "$scratch/$name.txt" || { cat "$scratch/$name.log"; echo "$package was not installed"; exit 1; }
  done
  [ ! -s "$scratch/$name-left.txt" ] || { echo "$* purged leave:"; cat "$scratch/$name-left.txt"; exit 1; }
  rm "$scratch/$name.tar"
}
clean=skipped
if command -v mmdebstrap >/dev/null && mmdebstrap --variant=apt --quiet bookworm "$scratch/bare.tar" >"$scratch/bare.log" 2>&1; then
  # (apt takes a package given by its path only from those given: the board's own are all named.)
  clean_root board tumblewick-board tumblewick-replay tumblewick-data tumblewick-web
  desktop=$(grep -E '^(libsdl|libx11|libxcb|libwayland|libpulse|libasound|libjack|libfluidsynth|fluid-soundfont|libgl|libegl|libdrm)' "$scratch/board.txt" || true)
  [ -z "$desktop" ] || { echo "installing the board pulls a desktop:"; echo "$desktop"; exit 1; }
  clean_root all tumblewick tumblewick-board tumblewick-replay tumblewick-data tumblewick-web
  grep -q '^libsdl2-2.0-0$' "$scratch/all.txt" || { echo "the game installed without SDL"; exit 1; }
  clean="the board installed into a clean Debian 12 root with $(wc -l < "$scratch/board.txt") packages, none of a desktop, the game and the board with $(wc -l < "$scratch/all.txt"), and each purged to nothing"
else
  clean="no clean root could be made here (mmdebstrap: $(tail -1 "$scratch/bare.log" 2>/dev/null)): skipped"
fi
echo "deb check passed: $(ls "$one"/*.deb | wc -l) packages the same from two builds; $clean"
