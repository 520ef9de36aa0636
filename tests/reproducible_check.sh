#!/bin/sh
# The Debian packages are reproducible: `make deb` in two fresh clones, in folders of different
# names and depths, makes each package the same bytes, compressed with xz, every time in it the
# last commit's. The clones are of the last commit.
# Usage: reproducible_check.sh SOURCE_DIR VERSION PACKAGE...
set -eu
source=$1
version=$2
shift 2
git -C "$source" rev-parse --git-dir >/dev/null 2>&1 || { echo "not a git checkout: skipped"; exit 77; }
scratch=$(mktemp -d /tmp/tumblewick-repro-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
pids=
for clone in one/tumblewick another/place/tw-game; do
  git clone -q "$source" "$scratch/$clone"
  log=$scratch/$(basename "$clone").log
  (env -u SOURCE_DATE_EPOCH make -C "$scratch/$clone" deb JOBS=4 >"$log" 2>&1 || { cat "$log"; exit 1; }) &
  pids="$pids $!"
done
for pid in $pids; do wait "$pid" || exit 1; done
commit=$(git -C "$source" log -1 --format=%ct)
stamp=$(TZ=UTC date -d "@$commit" '+%Y-%m-%d %H:%M')
made=
for package in "$@"; do
  deb=${package}_${version}_$(dpkg --print-architecture).deb
  one=$scratch/one/tumblewick/build/$deb
  other=$scratch/another/place/tw-game/build/$deb
  [ -e "$one" ] || { echo "no $deb was made"; exit 1; }
  cmp "$one" "$other" || { echo "two builds of the same commit made different packages $deb"; exit 1; }
  # (CPack packs the few control files with gzip whatever it is told; the data is what counts.)
  [ "$(ar t "$one" | tr '\n' ' ')" = "debian-binary control.tar.gz data.tar.xz " ] ||
    { ar t "$one"; echo "$deb: the package's data is not compressed with xz"; exit 1; }
  times=$(dpkg-deb --fsys-tarfile "$one" | TZ=UTC tar -tv | awk '{print $4, $5}' | sort -u)
  [ "$times" = "$stamp" ] || { echo "$deb: the package's times are not the last commit's ($stamp):"; echo "$times"; exit 1; }
  made="$made, $deb of $(wc -c < "$one") bytes"
done
echo "two builds made the same packages: ${made#, }"
