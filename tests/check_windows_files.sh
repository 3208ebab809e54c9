#!/bin/sh
# The Windows programs with the files a Windows operator has, under Wine: wildcards typed in cmd,
# a read-only category file, a category file that another program (the door on another node,
# here tests' hold_open.exe) holds open for writing or only for reading, whatever it shares, and /?
# for help, in Windows' words. Each refusal comes from the scan, before anything is
# drawn, and leaves every file as it was.
# usage: check_windows_files.sh UPGRADE.EXE INSPECT.EXE HOLD_OPEN.EXE EXAMPLES-DIR
set -eu
exe=$(realpath "$1") inspect=$(realpath "$2") hold=$(realpath "$3") examples=$(realpath "$4")
wine=${WINE:-$(command -v wine64 || command -v wine)}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

work=$(mktemp -d)
holder=""
trap '[ -z "$holder" ] || kill "$holder" 2>/dev/null || true; rm -rf "$work"' EXIT
failed=0
fail() { echo "$*"; failed=1; }
fresh() { rm -rf "$work/db"; mkdir "$work/db"; cp "$examples"/door.cfg "$examples"/cat*.dat "$work/db/"; }
unchanged() {
  for file in "$examples"/cat*.dat; do
    cmp -s "$file" "$work/db/$(basename "$file")" || fail "$(basename "$file") was changed"
  done
  [ ! -e "$work/db/grtbook.tmp" ] || fail "grtbook.tmp was left behind"
}
# cmd /c, as an operator types it; cmd itself expands no wildcard.
in_cmd() { (cd "$work/db" && "$wine" cmd /c "$@" 2>&1 | tr -d '\r'); }

# Wildcards, through cmd.
fresh
in_cmd "$(winepath -w "$inspect")" "cat*.dat" >"$work/out.txt" || true
shown=$(grep -o '^cat[0-9]*\.dat:' "$work/out.txt" | tr '\n' ' ')
[ "$shown" = "cat1.dat: cat2.dat: cat3.dat: cat4.dat: cat5.dat: " ] ||
  fail "cat*.dat in cmd showed: $shown"
status=0
in_cmd "$(winepath -w "$inspect")" "cat?.dat" "nothing*.dat" >"$work/out.txt" || status=$?
grep -q "^grtbook-inspect: 'nothing\*.dat' matches no file" "$work/out.txt" ||
  fail "a pattern that matches nothing: $(cat "$work/out.txt")"
mkdir "$work/db/backup"
cp "$examples"/cat*.dat "$work/db/backup/"
# --compare's OLD and NEW: each pattern must stand for one name.
in_cmd "$(winepath -w "$inspect")" --compare "backu?" "." >"$work/out.txt" || true
if grep -q "backu?" "$work/out.txt" || ! grep -q "cat1.dat" "$work/out.txt"; then
  fail "--compare backu? .: $(cat "$work/out.txt")"
fi
# The names the program builds are spelled as the operator types them, with backslashes.
grep -q '^\.\\cat1\.dat: ' "$work/out.txt" || fail "--compare backu? . names: $(cat "$work/out.txt")"
status=0
in_cmd "$(winepath -w "$inspect")" --compare "backup" "cat*.dat" >"$work/out.txt" || status=$?
grep -q "^grtbook-inspect: 'cat\*.dat' matches more than one file" "$work/out.txt" ||
  fail "--compare with a pattern of five files: $(cat "$work/out.txt")"
unchanged

# A read-only category file: refused by the scan with the words to clear it.
fresh
(cd "$work/db" && "$wine" cmd /c attrib +r cat2.dat >/dev/null 2>&1)
status=0
(cd "$work/db" && printf P | "$wine" "$exe" door.cfg >"$work/out.txt" 2>"$work/err.txt") || status=$?
[ "$status" -eq 1 ] || fail "read-only: exit status $status, not 1"
tr -d '\r' <"$work/err.txt" | grep -qx "grtbook-upgrade: 'cat2.dat' is read-only; clear the attribute (attrib -r cat2.dat) and run the program again" ||
  fail "read-only: $(cat "$work/err.txt")"
[ ! -s "$work/out.txt" ] || fail "read-only: something was drawn: $(cat "$work/out.txt")"
unchanged
(cd "$work/db" && "$wine" cmd /c attrib -r cat2.dat >/dev/null 2>&1)

# A category file that another program holds open: the door writing it, a node only reading it
# (sharing reads and writes but not deletion, so the rename that replaces it would fail), or a
# reader that shares deletion (the rename may open the file, but cannot replace an open file).
for mode in write read read-share-delete; do
  fresh
  # The last holder's "holding" must not pass for this one's.
  rm -f "$work/hold-input" "$work/hold.txt"
  mkfifo "$work/hold-input"
  (sleep 60 >"$work/hold-input") &
  feeder=$!
  hold_mode=""
  [ "$mode" = write ] || hold_mode=$mode
  (cd "$work/db" && "$wine" "$hold" cat3.dat $hold_mode <"$work/hold-input" >"$work/hold.txt" 2>&1) &
  holder=$!
  for _ in $(seq 200); do grep -q holding "$work/hold.txt" 2>/dev/null && break; sleep 0.1; done
  grep -q holding "$work/hold.txt" || fail "hold_open did not start: $(cat "$work/hold.txt")"
  status=0
  (cd "$work/db" && printf P | "$wine" "$exe" door.cfg >"$work/out.txt" 2>"$work/err.txt") || status=$?
  kill "$feeder" 2>/dev/null || true
  wait "$holder" 2>/dev/null || true
  holder=""
  [ "$status" -eq 1 ] || fail "held open for $mode: exit status $status, not 1"
  tr -d '\r' <"$work/err.txt" | grep -qx "grtbook-upgrade: cannot open 'cat3.dat': another program has it open; stop the door on every node and run the program again" ||
    fail "held open for $mode: $(cat "$work/err.txt")"
  [ ! -s "$work/out.txt" ] || fail "held open for $mode: something was drawn: $(cat "$work/out.txt")"
  unchanged
done

# --help names the guide in the zip, not a man page, and fits an 80-column console; /? gives the
# same, as it does in every Windows program.
for program in "$exe" "$inspect" "$(dirname "$exe")/grtbook-downgrade.exe"; do
  "$wine" "$program" --help 2>&1 | tr -d '\r' >"$work/help.txt"
  name=$(basename "$program" .exe)
  status=0
  "$wine" "$program" "/?" >"$work/slash.txt" 2>&1 || status=$?
  [ "$status" -eq 0 ] || fail "$name /? exits $status"
  tr -d '\r' <"$work/slash.txt" | cmp -s - "$work/help.txt" || fail "$name /? says: $(cat "$work/slash.txt")"
  [ "$(tail -n 1 "$work/help.txt")" = "Full documentation: GUIDE.TXT and $name.html, beside the program" ] ||
    fail "$name --help ends: $(tail -n 1 "$work/help.txt")"
  long=$(awk 'length > 79' "$work/help.txt")
  [ -z "$long" ] || fail "$name --help has lines over 79 columns: $long"
  # Windows' words only: no terminal, Ctrl-\\, hangup or ./ of a Unix shell.
  unix=$(grep -n -e terminal -e 'Ctrl-\\' -e hangup -e 'termination signal' -e '\./' "$work/help.txt" || true)
  [ -z "$unix" ] || fail "$name --help speaks of Unix: $unix"
  grep -q '\.\\--help' "$work/help.txt" || fail "$name --help does not name .\\--help"
  if [ "$name" != grtbook-inspect ]; then
    for words in "console window" Ctrl-Break "closing the console window" logoff shutdown; do
      grep -q "$words" "$work/help.txt" || fail "$name --help does not speak of $words"
    done
  fi
done

[ "$failed" -eq 0 ] && echo "--help and /?, wildcards, a read-only file and a file held open for writing or reading: as a Windows operator needs"
exit "$failed"
