#!/bin/sh
# A cross-built program, run under its emulator with P piped in, converts a copy of the sample
# database; its files must equal this machine's own program's result byte for byte, except for the
# cards' date codes, which must be valid dates and rise card after card through the whole run.
# The emulator is GRTBOOK_EMULATOR (qemu-arm -L /usr/arm-linux-gnueabihf), or Wine for the
# Windows programs.
# usage: check_emulated_conversion.sh UPGRADE INSPECT EXAMPLES-DIR NATIVE-UPGRADE
set -eu
exe=$(realpath "$1") inspect_exe=$(realpath "$2") examples=$(realpath "$3") linux=$(realpath "$4")
emulator=${GRTBOOK_EMULATOR:-${WINE:-$(command -v wine64 || command -v wine)}}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
record=602

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/linux" "$work/emulated"
cp "$examples"/door.cfg "$examples"/cat*.dat "$work/linux/"
cp "$examples"/door.cfg "$examples"/cat*.dat "$work/emulated/"

# Both take a second per card: they run side by side.
(cd "$work/linux" && printf P | "$linux" door.cfg >../linux.out 2>&1) &
linux_pid=$!
status=0
(cd "$work/emulated" && printf P | $emulator "$exe" door.cfg >../emulated.out 2>&1) || status=$?
wait "$linux_pid" || { echo "the native program failed:"; cat "$work/linux.out"; exit 1; }
if [ "$status" -ne 0 ]; then
  echo "the emulated program ended with status $status:"; cat "$work/emulated.out"; exit 1
fi
grep -q "Conversion Completed" "$work/emulated.out" || { cat "$work/emulated.out"; exit 1; }

failed=0
[ "$(ls "$work/emulated")" = "$(ls "$work/linux")" ] || { echo "different files left"; failed=1; }
for file in "$work"/linux/cat*.dat; do
  name=$(basename "$file")
  other="$work/emulated/$name"
  if [ "$(wc -c <"$file")" -ne "$(wc -c <"$other")" ]; then
    echo "$name: sizes differ"; failed=1; continue
  fi
  # cmp -l lists every differing byte by its offset from 1: only bytes 3 to 10 of a card record
  # (the date code) may differ, never in the header record.
  bad=$(cmp -l "$file" "$other" | awk -v r=$record '{ o = $1 - 1; i = o % r;
          if (o < r || i < 2 || i > 9) print $1 }' | head -5)
  if [ -n "$bad" ]; then echo "$name: bytes other than date codes differ at offsets $bad"; failed=1; fi
done

# Every date code valid, and rising through the run: categories in order, cards in order.
(cd "$work/emulated" && $emulator "$inspect_exe" --cards $(ls cat*.dat | sort -t t -k 2 -n)) >"$work/inspect.txt" 2>&1 ||
  { echo "grtbook-inspect found an invalid file:"; cat "$work/inspect.txt"; failed=1; }
if grep -q "not a valid date" "$work/inspect.txt"; then
  echo "invalid date codes:"; grep "not a valid date" "$work/inspect.txt"; failed=1
fi
grep -Eo '[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}' "$work/inspect.txt" | tr -d '\r' >"$work/dates.txt"
cards=$(wc -l <"$work/dates.txt")
[ "$cards" -gt 0 ] || { echo "no date codes found:"; cat "$work/inspect.txt"; failed=1; }
sort -c -u "$work/dates.txt" || { echo "date codes do not rise:"; cat "$work/dates.txt"; failed=1; }
runner=${emulator%% *}
[ "$failed" -eq 0 ] && echo "the program under ${runner##*/} converted $cards cards as the native one did"
exit "$failed"
