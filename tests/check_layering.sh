#!/bin/sh
# Which rooms of src/ each room may include from: the card formats and the screens stand side by
# side and share only the platform and the wording in text/; the platform and the wording reach
# no room above them. A new include that crosses these lines fails here, where it is cheap to move.
# Usage: check_layering.sh SOURCE_DIR
set -eu
src=$1/src
failed=0
check() {
  room=$1
  allowed=$2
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
[ "$failed" -eq 0 ] || exit 1
echo "layering: every room of src/ includes only from the rooms below it"
