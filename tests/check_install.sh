#!/bin/sh
# `cmake --install` must put the three programs and their man pages where an operator finds them.
# Installs into a scratch root (DESTDIR), never into the machine. A cross build's programs run under
# the emulator that GRTBOOK_EMULATOR names. Usage: check_install.sh BUILD_DIR
set -eu
build=$1
root=$(mktemp -d "${TMPDIR:-/tmp}/grtbook-install-XXXXXX")
trap 'rm -rf "$root"' EXIT
DESTDIR="$root" cmake --install "$build" --prefix /usr/local >/dev/null
status=0
for program in grtbook-upgrade grtbook-downgrade grtbook-inspect; do
  [ -x "$root/usr/local/bin/$program" ] || { echo "missing bin/$program"; status=1; }
  [ -f "$root/usr/local/share/man/man1/$program.1" ] || { echo "missing share/man/man1/$program.1"; status=1; }
done
[ "$status" -eq 0 ] || exit 1
# The installed inspector runs: with no file named it says how it is used and exits 2.
set +e
${GRTBOOK_EMULATOR:-} "$root/usr/local/bin/grtbook-inspect" 2>/dev/null
code=$?
set -e
[ "$code" -eq 2 ] || { echo "installed grtbook-inspect exited $code, not 2"; exit 1; }
echo "install: 3 programs and 3 man pages in place"
