#!/bin/sh
# Every function the Windows programs import must be one that Windows 7 has: the import tables, as
# objdump reads them, against a list of DLLs and functions checked against Windows 7's. A function
# of a later Windows would stop the program at its start there, before a word is shown. None may
# come from SHELL32, USER32 or GDI32. And each program is stripped: no debug information goes into
# the zip.
# usage: check_windows_imports.sh OBJDUMP ALLOWED-LIST PROGRAM.EXE...
set -eu
objdump=$1 allowed=$2
shift 2
failed=0
for program in "$@"; do
  # "\tDLL Name: KERNEL32.dll", then one line per function: "\t<vma>\t<hint> <name>".
  "$objdump" -p "$program" | awk -F'\t' '
    /DLL Name:/ { split($2, part, ": "); dll = tolower(part[2]); next }
    /^$/ { dll = "" }
    dll != "" && NF == 3 && $2 ~ /^[0-9a-f]+$/ { n = split($3, word, " "); print dll, word[n] }' |
    sort -u >"$program.imports"
  [ -s "$program.imports" ] || { echo "$program: no import table found"; failed=1; continue; }
  # SHELL32, USER32 and GDI32 bring the window manager into the process, and a console program
  # that has loaded it is sent no logoff or shutdown event: the clean stop could not happen.
  windowing=$(grep -E '^(shell32|user32|gdi32)\.dll ' "$program.imports" || true)
  if [ -n "$windowing" ]; then
    echo "$(basename "$program") imports from a DLL that loads the window manager:"
    echo "$windowing" | sed 's/^/  /'
    failed=1
  fi
  unknown=$(grep -v '^#' "$allowed" | sort -u | comm -23 "$program.imports" -)
  if [ -n "$unknown" ]; then
    echo "$(basename "$program") imports what is not on the Windows 7 list:"
    echo "$unknown" | sed 's/^/  /'
    failed=1
  else
    echo "$(basename "$program"): $(wc -l <"$program.imports") imports, all on the Windows 7 list"
  fi
  rm -f "$program.imports"
  if "$objdump" -h "$program" | grep -q '\.debug'; then
    echo "$(basename "$program") carries debug information: it is not stripped"
    failed=1
  fi
done
exit "$failed"
