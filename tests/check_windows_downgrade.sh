#!/bin/sh
# The Windows grtbook-downgrade, run under Wine with P piped in, takes the sample database, first
# converted by the Linux upgrade, back to the old layout; its files must equal the Linux
# downgrade's byte for byte (the way back stamps nothing), and grtbook-inspect.exe --compare must
# find every card carried back.
# usage: check_windows_downgrade.sh DOWNGRADE.EXE INSPECT.EXE EXAMPLES-DIR LINUX-UPGRADE
set -eu
exe=$(realpath "$1") inspect_exe=$(realpath "$2") examples=$(realpath "$3") linux=$(realpath "$4")
linux_downgrade=$(dirname "$linux")/grtbook-downgrade
wine=${WINE:-$(command -v wine64 || command -v wine)}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/converted"
cp "$examples"/door.cfg "$examples"/cat*.dat "$work/converted/"
(cd "$work/converted" && printf P | "$linux" door.cfg >../upgrade.out 2>&1) ||
  { echo "the Linux upgrade failed:"; cat "$work/upgrade.out"; exit 1; }
cp -r "$work/converted" "$work/linux"
cp -r "$work/converted" "$work/windows"

(cd "$work/linux" && printf P | "$linux_downgrade" door.cfg >../linux.out 2>&1) ||
  { echo "the Linux downgrade failed:"; cat "$work/linux.out"; exit 1; }
status=0
(cd "$work/windows" && printf P | "$wine" "$exe" door.cfg >../windows.out 2>&1) || status=$?
if [ "$status" -ne 0 ]; then
  echo "the Windows program ended with status $status:"; cat "$work/windows.out"; exit 1
fi
grep -q "converted back to the old layout" "$work/windows.out" || { cat "$work/windows.out"; exit 1; }

failed=0
[ "$(ls "$work/windows")" = "$(ls "$work/linux")" ] || { echo "different files left"; failed=1; }
for file in "$work"/linux/cat*.dat; do
  cmp "$file" "$work/windows/$(basename "$file")" || failed=1
done
(cd "$work" && "$wine" "$inspect_exe" --compare converted windows) >"$work/compare.txt" 2>&1 ||
  { echo "grtbook-inspect.exe --compare:"; cat "$work/compare.txt"; failed=1; }
categories=$(ls "$work"/windows/cat*.dat | wc -l)
[ "$failed" -eq 0 ] && echo "the Windows program took $categories categories back as Linux did"
exit "$failed"
