#!/bin/sh
# Names outside ASCII, as a European operator's folders have them ("Door Files é ü", "café ü.dat"),
# under Wine: shown as Windows shows them in a console (tmux at 80 x 25), written in the console's
# code page when redirected, with '?' for what that page lacks, lines broken between words by the
# columns shown, and names typed on the command line reaching the file system unchanged.
# usage: check_windows_names.sh UPGRADE.EXE INSPECT.EXE EXAMPLES-DIR
set -eu
exe=$(realpath "$1") inspect=$(realpath "$2") examples=$(realpath "$3")
wine=${WINE:-$(command -v wine64 || command -v wine)}
command -v tmux >/dev/null || { echo "tmux is not installed"; exit 1; }
command -v iconv >/dev/null || { echo "iconv is not installed"; exit 1; }
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

work=$(mktemp -d)
session="issue-33-names-$$"
trap 'tmux kill-session -t "$session" 2>/dev/null || true; rm -rf "$work"' EXIT
failed=0
fail() { echo "$*"; failed=1; }

door="$work/Door Files é ü"
mkdir "$door"
cp "$examples/door.cfg" "$door/"
cp "$examples/cat1.dat" "$door/café ü.dat"
windows_door=$("$wine" winepath -w "$door" 2>/dev/null | tr -d '\r')
case "$windows_door" in *"Door Files é ü") ;; *) fail "winepath gave '$windows_door'" ;; esac
categories=$(sed -n '10,$p' "$door/door.cfg" | grep -c .)
# What the programs must say, whole, each line broken only between words.
no_category="grtbook-upgrade: no category file is in the current directory, $windows_door: 'door.cfg' names $categories categories, whose files are cat1.dat to cat$categories.dat"
carried="café ü.dat: old layout, header count"
missing="nosuché.dat: unreadable: cannot open 'nosuché.dat'"

# Lines as a console shows them: each row on its own, joined by a blank where the program broke
# a line, so that a word the console broke at the window's edge shows split.
joined() { tr -d '\r' | sed 's/ *$//' | awk 'NF { printf "%s%s", sep, $0; sep = " " } END { print "" }'; }

# Redirected to files: the bytes are in the code page the program finds (the console's, or the OEM
# one), which Wine takes from the locale; each page is tried as the program would have it.
(cd "$door" && "$wine" "$inspect" "café ü.dat" "nosuché.dat" >"$work/out.txt" 2>"$work/err.txt") || true
(cd "$door" && "$wine" "$exe" door.cfg >"$work/upgrade-out.txt" 2>"$work/upgrade-err.txt") || true
# Without a console (chcp says 0) the page is the OEM one, as the registry has it.
page=$(cd "$door" && "$wine" cmd /c chcp 2>/dev/null | tr -dc '0-9')
if [ "${page:-0}" = 0 ]; then
  page=$("$wine" reg query 'HKLM\System\CurrentControlSet\Control\Nls\CodePage' /v OEMCP 2>/dev/null |
         tr -d '\r' | awk '$1 == "OEMCP" { print $3 }')
fi
[ -n "$page" ] || fail "no code page found"
expected() { printf '%s' "$1" | iconv -f UTF-8 -t "CP$page"; }
grep -qF "$(expected "$carried")" "$work/out.txt" ||
  fail "redirected, code page $page: $(od -c "$work/out.txt" | head -5)"
grep -qF "$(expected "$missing")" "$work/out.txt" "$work/err.txt" ||
  fail "redirected, code page $page, the missing file: $(od -c "$work/out.txt" "$work/err.txt" | head -5)"
tr -d '\r' <"$work/upgrade-err.txt" | grep -qxF "$(expected "$no_category")" ||
  fail "redirected, code page $page: $(od -c "$work/upgrade-err.txt" | head -8)"
if grep -q "$(printf '\303')" "$work/out.txt" "$work/upgrade-err.txt"; then
  fail "redirected output holds UTF-8 in code page $page"
fi

# In a console 80 columns wide: the names as typed, each message broken between words.
shown() { # command...: runs it in the folder, in a fresh console, and prints what it shows
  tmux kill-session -t "$session" 2>/dev/null || true
  tmux new-session -d -s "$session" -x 80 -y 25 \
    "cd '$door' && LANG=C.UTF-8 WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' $*; echo '[ended]'; sleep 600"
  i=0
  until tmux capture-pane -p -t "$session" | grep -q '^\[ended\]'; do
    i=$((i + 1))
    [ "$i" -lt 600 ] || { echo "the program did not end:"; tmux capture-pane -p -t "$session"; return 1; }
    sleep 0.1
  done
  tmux capture-pane -p -t "$session" | grep -v '^\[ended\]'
}
shown "'$wine' '$exe' door.cfg" >"$work/console.txt"
joined <"$work/console.txt" | grep -qF "$no_category" ||
  fail "console, the converter: $(cat "$work/console.txt")"
shown "'$wine' '$inspect' 'café ü.dat' 'nosuché.dat'" >"$work/console.txt"
joined <"$work/console.txt" | grep -qF "$carried" || fail "console, the inspector: $(cat "$work/console.txt")"
joined <"$work/console.txt" | grep -qF "$missing" || fail "console, the inspector: $(cat "$work/console.txt")"
if grep -q 'Ã' "$work/console.txt"; then fail "console shows UTF-8 as code page 437: $(cat "$work/console.txt")"; fi

[ "$failed" -eq 0 ] && echo "names with é and ü: shown right in a console and in code page $page when redirected"
exit "$failed"
