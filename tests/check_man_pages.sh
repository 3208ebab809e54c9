#!/bin/sh
# Each man page must render without a single warning from either formatter, and carry the
# sections an operator looks for. Usage: check_man_pages.sh PAGE...
set -u
status=0
for page in "$@"; do
  name=$(basename "$page")
  if ! mandoc -T lint -W warning "$page"; then
    echo "$name: mandoc reports the warnings above"
    status=1
  fi
  warnings=$(groff -ww -z -man "$page" 2>&1)
  if [ -n "$warnings" ]; then
    printf '%s: groff warns:\n%s\n' "$name" "$warnings"
    status=1
  fi
  sections="NAME|SYNOPSIS|DESCRIPTION|FILES|EXIT STATUS"
  case "$name" in grtbook-upgrade.1 | grtbook-downgrade.1) sections="$sections|SAFETY|EXAMPLE" ;; esac
  oldIFS=$IFS
  IFS='|'
  for section in $sections; do
    grep -q "^\.SH \"\{0,1\}$section\"\{0,1\}\$" "$page" || { echo "$name: no $section section"; status=1; }
  done
  IFS=$oldIFS
done
[ "$status" -eq 0 ] && echo "man pages: $# checked, no warnings"
exit "$status"
