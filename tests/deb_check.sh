#!/bin/sh
# The Debian package as dpkg would install it: built by CPack from this build into a scratch
# folder, unpacked with `dpkg -x` into a scratch root, every file where Debian keeps it and
# nothing elsewhere, every program hardened as Debian's are, the installed replay runner played
# and the installed game started from another folder, and lintian's verdict: no error and no
# warning.
# Usage: deb_check.sh BUILD_DIR GAME_DIR VERSION SOURCE_DIR PROGRAM...
set -eu
. "$(dirname "$0")/installed_game.sh"
build=$1
game=$2
version=$3
source=$4
shift 4
programs=$*
scratch=$(mktemp -d /tmp/tumblewick-deb-XXXXXX)
trap 'rm -rf "$scratch"' EXIT

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; exit 1; }
deb=$scratch/out/tumblewick_${version}_$(dpkg --print-architecture).deb
[ -e "$deb" ] || { echo "no $(basename "$deb"); made:"; ls "$scratch/out"; exit 1; }

# The control fields: named by the title's version, and dependencies found by dpkg-shlibdeps
# from the libraries the programs link (SDL2 and SDL2_mixer among them), not written by hand.
[ "$(dpkg-deb -f "$deb" Package Version Section | tr '\n' ' ')" = "Package: tumblewick Version: $version Section: games " ] ||
  { dpkg-deb -f "$deb"; exit 1; }
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libsdl2-2.0-0 libsdl2-mixer-2.0-0 libstdc++6; do
  echo "$depends" | grep -q "$lib (>= " || { echo "Depends lacks $lib: $depends"; exit 1; }
done
# The changelog and the AppStream releases name the same version first.
[ "$(sed -n '1s/^tumblewick (\([^)]*\)).*/\1/p' "$source/dist/changelog")" = "$version" ] ||
  { echo "dist/changelog does not begin with $version"; exit 1; }
grep -m1 '<release ' "$source/dist/$app.metainfo.xml" | grep -q "version=\"$version\"" ||
  { echo "the metainfo's newest release is not $version"; exit 1; }

root=$scratch/root
dpkg -x "$deb" "$root"
for f in share/tumblewick/gfx/player/down.bmp share/tumblewick/maps/town.bmp share/tumblewick/wav/0.mp3 \
         share/applications/$app.desktop share/metainfo/$app.metainfo.xml \
         share/doc/tumblewick/changelog.gz $(installed_files games $programs); do
  [ -f "$root/usr/$f" ] || { echo "not in the package: /usr/$f"; exit 1; }
done
check_icons "$root/usr/share"
check_docs "$root/usr/share/doc/tumblewick"
stray=$(cd "$root" && find . ! -type d | sed 's|^\./||' |
  grep -Ev "^usr/(games/($(echo $programs | tr ' ' '|'))|share/(tumblewick|applications|metainfo|icons/hicolor|man/man6|doc/tumblewick)/.*)\$" || true)
[ -z "$stray" ] || { echo "outside Debian's places:"; echo "$stray"; exit 1; }

# Every program built with Debian's hardening. Debian 12 gives no control-flow protection: its
# dpkg-buildflags has no such feature and its C library's start-up files carry no mark of it,
# so no program linked there can have it.
for program in $programs; do
  hardening-check --nocfprotection "$root/usr/games/$program" >"$scratch/hardening.txt" ||
    { cat "$scratch/hardening.txt"; echo "$program is not hardened as Debian's programs are"; exit 1; }
done

play_installed "$game" "$root/usr/games/tumblewick-replay" "$root/usr/share/tumblewick" "$scratch"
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

lintian --fail-on error,warning "$deb" >"$scratch/lintian.txt" 2>&1 ||
  { cat "$scratch/lintian.txt"; echo "lintian fails the package"; exit 1; }
echo "deb check passed"
