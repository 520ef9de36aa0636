#!/bin/sh
# The Debian packages as dpkg would install them: built by CPack from this build into a scratch
# folder, each unpacked with `dpkg -x` into a scratch root of its own, every file where Debian
# keeps it and nothing elsewhere, no file in two packages, every program hardened as Debian's
# are, the dependencies each package's programs need and none of another's; then all unpacked
# into one root as a system with both installed has them, the installed replay runner played,
# the installed game started from another folder and the installed board started on the installed
# runner; and lintian's verdict on every package: no error and no warning.
# Usage: deb_check.sh BUILD_DIR GAME_DIR VERSION SOURCE_DIR PACKAGE:PROGRAM,PROGRAM...
set -eu
. "$(dirname "$0")/installed_game.sh"
build=$1
game=$2
version=$3
source=$4
shift 4
scratch=$(mktemp -d /tmp/tumblewick-deb-XXXXXX)
trap 'rm -rf "$scratch"' EXIT

# What a package holds besides its programs, their manual pages and its changelog; the folders of
# share/ it may also hold files in; the libraries it must depend on (found by dpkg-shlibdeps from
# what its programs link, not written by hand), and those it must not.
expect() {
  case $1 in
    tumblewick)
      files="share/tumblewick/gfx/player/down.bmp share/tumblewick/maps/town.bmp share/tumblewick/wav/0.mp3
             share/applications/$app.desktop share/metainfo/$app.metainfo.xml"
      places="tumblewick|applications|metainfo|icons/hicolor"
      needs="libc6 libsdl2-2.0-0 libsdl2-mixer-2.0-0 libstdc++6"
      shuns="libcpp-httplib libpqxx libpq5 libsqlite3 libssl" ;;
    tumblewick-board)
      files="share/doc/tumblewick-board/board.md.gz share/doc/tumblewick-board/copyright"
      places="-"
      needs="libc6 libstdc++6 libcpp-httplib libpqxx libsqlite3-0 libssl3"
      shuns="libsdl2" ;;
    *) echo "deb_check.sh knows no package $1"; exit 1 ;;
  esac
}

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; exit 1; }
# The changelog and the AppStream releases name the same version first.
[ "$(sed -n '1s/^tumblewick (\([^)]*\)).*/\1/p' "$source/dist/changelog")" = "$version" ] ||
  { echo "dist/changelog does not begin with $version"; exit 1; }
grep -m1 '<release ' "$source/dist/$app.metainfo.xml" | grep -q "version=\"$version\"" ||
  { echo "the metainfo's newest release is not $version"; exit 1; }

debs=
for entry in "$@"; do
  package=${entry%%:*}
  programs=$(echo "${entry#*:}" | tr , ' ')
  expect "$package"
  deb=$scratch/out/${package}_${version}_$(dpkg --print-architecture).deb
  [ -e "$deb" ] || { echo "no $(basename "$deb"); made:"; ls "$scratch/out"; exit 1; }
  debs="$debs $deb"

  # The control fields: named by the title's version.
  [ "$(dpkg-deb -f "$deb" Package Version Section | tr '\n' ' ')" = "Package: $package Version: $version Section: games " ] ||
    { dpkg-deb -f "$deb"; exit 1; }
  depends=$(dpkg-deb -f "$deb" Depends)
  each=$(echo "$depends" | tr -d ' ' | tr ',' '\n')
  for lib in $needs; do
    echo "$each" | grep -q "^$lib[^(]*(>=" || { echo "$package: Depends lacks $lib: $depends"; exit 1; }
  done
  for lib in $shuns; do
    echo "$each" | grep -q "^$lib" && { echo "$package: Depends has $lib: $depends"; exit 1; }
  done

  root=$scratch/$package
  dpkg -x "$deb" "$root"
  for f in $files share/doc/$package/changelog.gz $(installed_files games $programs); do
    [ -f "$root/usr/$f" ] || { echo "not in $package: /usr/$f"; exit 1; }
  done
  pages=$(for p in $programs; do printf '%s|' "$p.6.gz"; done)
  stray=$(cd "$root" && find . ! -type d | sed 's|^\./||' |
    grep -Ev "^usr/(games/($(echo $programs | tr ' ' '|'))|share/(man/man6/(${pages%|})|doc/$package/.*|($places)/.*))\$" || true)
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
check_icons "$scratch/tumblewick/usr/share"
check_docs "$scratch/tumblewick/usr/share/doc/tumblewick"
dpkg-deb -f "$scratch/out/tumblewick-board_${version}_$(dpkg --print-architecture).deb" Depends | tr -d ' ' | tr ',' '\n' |
  grep -qx "tumblewick(=$version)" || { echo "the board does not depend on the game of its own version"; exit 1; }

# Both installed, as dpkg puts them on one system.
root=$scratch/root
for deb in $debs; do dpkg -x "$deb" "$root"; done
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
# Where its own folder cannot be made, it says so once as it starts, naming the folder.
touch "$scratch/afile"
(cd "$scratch/elsewhere" && env -u DISPLAY -u WAYLAND_DISPLAY XDG_DATA_HOME="$scratch/afile" \
  SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy timeout 20 "$root/usr/games/tumblewick" 2>"$scratch/game.err") || true
[ "$(grep -c "^tumblewick: cannot keep your files in $scratch/afile/tumblewick/ " "$scratch/game.err")" -eq 1 ] ||
  { cat "$scratch/game.err"; echo "the installed game did not say once that it can keep nothing"; exit 1; }

# shellcheck disable=SC2086
lintian --fail-on error,warning $debs >"$scratch/lintian.txt" 2>&1 ||
  { cat "$scratch/lintian.txt"; echo "lintian fails a package"; exit 1; }
echo "deb check passed:$(for deb in $debs; do printf ' %s' "$(basename "$deb")"; done)"
