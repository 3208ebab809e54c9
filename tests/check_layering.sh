#!/bin/sh
# Which rooms of src/ each room may include from: the card formats and the screens stand side by
# side and share only the platform and the wording in text/; the platform and the wording reach
# no room above them; the programs' mains, on top, reach only the entries of the run and the
# inspector. A new include that crosses these lines fails here, where it is cheap to move, and so
# does a new room that is not given its place here.
# Usage: check_layering.sh SOURCE_DIR
set -eu
src=$1/src
failed=0
checked=""
check() {
  room=$1
  allowed=$2
  checked="$checked $room "
  for included in $(grep -rhoE '^#include "[a-z_]+/' "$src/$room" | sed -E 's/^#include "//; s#/$##' |
                    sort -u); do
    case " $allowed " in
      *" $included "*) ;;
      *)
        echo "layering: src/$room/ includes from src/$included/:"
        grep -rnE "^#include \"$included/" "$src/$room" | sed "s#^$src/#  src/#"
        failed=1
        ;;
    esac
  done
}
check text "text"
check platform "platform"
check cards "cards platform text"
check screen "screen platform text"
check run "run cards screen platform text"
check inspect "inspect cards platform text"
check programs "run inspect"
for dir in "$src"/*/; do
  room=$(basename "$dir")
  case "$checked" in
    *" $room "*) ;;
    *)
      echo "layering: src/$room/ has no place among the rooms; give it one in $0"
      failed=1
      ;;
  esac
done
[ "$failed" -eq 0 ] || exit 1
echo "layering: every room of src/ includes only from the rooms below it"
