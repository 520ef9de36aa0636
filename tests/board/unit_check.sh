#!/bin/sh
# The board's systemd unit as the service manager would load it (systemd-analyze verify: every
# setting known, the program there) and how much of the machine it leaves exposed (systemd-analyze
# security, read from the file alone: no systemd needs to run). The program is the one just built,
# in the place the unit names. The conffile it reads holds only settings and comments.
dist=$1 board=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
sed "s#^ExecStart=/usr/games/tumblewick-board#ExecStart=$board#" "$dist/tumblewick-board.service" > "$work/tumblewick-board.service"
grep -q "^ExecStart=$board\$" "$work/tumblewick-board.service" || { echo "FAILED: the unit starts no /usr/games/tumblewick-board"; failed=1; }
systemd-analyze verify --man=no "$work/tumblewick-board.service" || { echo "FAILED: systemd-analyze verify"; failed=1; }
# Exposure 1.2 when this was written ("OK" below 2: the threshold is in tenths).
systemd-analyze security --offline=true --threshold=19 "$work/tumblewick-board.service" > "$work/security" ||
  { cat "$work/security"; echo "FAILED: the unit is more exposed than 1.9"; failed=1; }
for setting in DynamicUser=yes StateDirectory=tumblewick-board StateDirectoryMode=0700 ProtectSystem=strict PrivateTmp=yes \
    NoNewPrivileges=yes CapabilityBoundingSet= RestrictAddressFamilies= MemoryMax= UMask=0077 \
    EnvironmentFile=-/etc/tumblewick-board.conf; do
  grep -q "^$setting" "$dist/tumblewick-board.service" || { echo "FAILED: the unit has no $setting"; failed=1; }
done
# The options file: TUMBLEWICK_BOARD_* and PG* settings, each an option the board knows.
if grep -v '^#' "$dist/tumblewick-board.conf" | grep -v '^$' | grep -qv '^\(TUMBLEWICK_BOARD_[A-Z0-9_]*\|PG[A-Z]*\)='; then
  echo "FAILED: the options file holds something else"; failed=1
fi
for variable in $(grep -o '^#\?TUMBLEWICK_BOARD_[A-Z0-9_]*' "$dist/tumblewick-board.conf" | tr -d '#'); do
  option=--$(printf '%s' "${variable#TUMBLEWICK_BOARD_}" | tr 'A-Z_' 'a-z-')
  "$board" --help | grep -q -- "^  $option " || { echo "FAILED: $variable is no option ($option)"; failed=1; }
done
exit $failed
