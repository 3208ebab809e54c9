#!/bin/sh
# Ctrl-C during the conversion pass of the Windows program under Wine (which turns SIGINT into the
# console's Ctrl-C event): the run unwinds as on Linux. It says it was stopped by Ctrl-C, exits
# with 130, leaves no temporary file, and every category file is whole: the original bytes or a
# converted file.
# usage: check_windows_interrupt.sh UPGRADE.EXE EXAMPLES-DIR
set -eu
exe=$(realpath "$1") examples=$(realpath "$2")
wine=${WINE:-$(command -v wine64 || command -v wine)}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$examples"/door.cfg "$examples"/cat*.dat "$work/"
cd "$work"
# P, and then the input stays open, as at a console.
mkfifo keys
(printf P; sleep 30) >keys &
feeder=$!
"$wine" "$exe" door.cfg <keys >out.txt 2>err.txt &
program=$!
# Wait until the pass has begun, then interrupt the Windows process itself.
for _ in $(seq 100); do grep -q Converting out.txt 2>/dev/null && break; sleep 0.1; done
sleep 1.5
# Wine shows a 64-bit program's command line with its Windows path, a 32-bit one's as it was given.
winexe=$(WINEDEBUG=-all "$wine" winepath -w "$exe" 2>/dev/null || true)
pid=$(ps -eo pid=,args= | A="$exe door.cfg" B="$winexe door.cfg" awk '
        (index($0, ENVIRON["A"]) || (ENVIRON["B"] != " door.cfg" && index($0, ENVIRON["B"]))) &&
        !/start\.exe|awk/ { print $1; exit }')
[ -n "$pid" ] || { echo "the program was not running"; cat out.txt err.txt; exit 1; }
kill -INT "$pid"
status=0
wait "$program" || status=$?
kill "$feeder" 2>/dev/null || true
failed=0
[ "$status" -eq 130 ] || { echo "exit status $status, not 130"; failed=1; }
grep -q "^grtbook-upgrade: stopped by Ctrl-C" err.txt || { echo "no Ctrl-C message:"; cat err.txt; failed=1; }
grep -q "run grtbook-upgrade again to finish the job" err.txt || failed=1
[ ! -e grtbook.tmp ] || { echo "grtbook.tmp was left behind"; failed=1; }
for file in cat*.dat; do
  if ! cmp -s "$file" "$examples/$file" && [ $(( $(wc -c <"$file") % 602 )) -ne 0 ]; then
    echo "$file is neither the original nor a converted file"; failed=1
  fi
done
[ "$failed" -eq 0 ] && echo "stopped by Ctrl-C and unwound: $(tr '\n' ' ' <err.txt)"
exit "$failed"
