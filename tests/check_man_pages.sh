#!/bin/sh
# Each man page must render without a single warning from either formatter, carry the sections an
# operator looks for, and give in its footer the version of the programs it comes with.
# Usage: check_man_pages.sh VERSION PAGE...
set -u
version=$1
shift
status=0
for page in "$@"; do
  name=$(basename "$page")
  grep -q "^\.TH [A-Z-]* 1 [0-9-]* \"grtbook-upgrade $version\" " "$page" ||
    { echo "$name: its footer does not say grtbook-upgrade $version: $(grep '^\.TH' "$page")"; status=1; }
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
