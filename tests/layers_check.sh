#!/bin/sh
# No upward include: each folder of src/ includes only its own headers and those of the layers
# below it (the shell and the records, beside each other, both of them).
# Usage: layers_check.sh SOURCE_DIR
set -eu
src=$1/src
status=0
check() {
  folder=$1
  shift
  for above in "$@"; do
    if grep -rn "#include \"$above/" "$src/$folder" ; then
      echo "src/$folder includes from src/$above, a layer above it"
      status=1
    fi
  done
}
check platform model ui town excursions mountain shell records board
check model ui town excursions mountain shell records board
check ui town excursions mountain shell records board
for area in town excursions mountain; do check $area shell records board; done
check shell board
check records board
exit $status
