#!/bin/sh
# The Debian package that `cpack -G DEB` makes: its control fields as a packager expects them
# (dependencies computed by dpkg-shlibdeps), and once unpacked into a scratch root with `dpkg -x`,
# its program runs and its man pages render cleanly. Never touches the machine's own packages.
# A cross build's package is for its target's architecture, and its program runs under the
# emulator that GRTBOOK_EMULATOR names (qemu-aarch64 -L /usr/aarch64-linux-gnu).
# Usage: check_deb_package.sh BUILD_DIR SOURCE_DIR VERSION [ARCHITECTURE]
set -eu
build=$1
source=$2
version=$3
architecture=${4:-$(dpkg --print-architecture)}
emulator=${GRTBOOK_EMULATOR:-}
work=$(mktemp -d "${TMPDIR:-/tmp}/grtbook-deb-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "package: $*"
  exit 1
}

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$(ls "$work"/out/*.deb)
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = grtbook-upgrade ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not '$version'"
[ "$(field Architecture)" = "$architecture" ] ||
  fail "Architecture is '$(field Architecture)', not '$architecture'"
[ "$(basename "$deb")" = "grtbook-upgrade_${version}_$architecture.deb" ] || fail "named $(basename "$deb")"
case "$(field Maintainer)" in *?" <"*@*">") ;; *) fail "Maintainer is '$(field Maintainer)'" ;; esac
case "$(field Depends)" in *libc6*) ;; *) fail "Depends is '$(field Depends)', without libc6" ;; esac
# Only the target's own package names: no ":arm64" qualifier, no cross compiler's package.
case "$(field Depends)" in *:* | *-cross*) fail "Depends is '$(field Depends)'" ;; esac
[ -n "$(field Description)" ] || fail "no Description"

dpkg -x "$deb" "$work/root"
for program in grtbook-upgrade grtbook-inspect; do
  [ -x "$work/root/usr/bin/$program" ] || fail "no usr/bin/$program"
done
shown=$($emulator "$work/root/usr/bin/grtbook-upgrade" --version) || fail "grtbook-upgrade --version failed"
[ "$shown" = "grtbook-upgrade $version" ] || fail "grtbook-upgrade --version says '$shown'"
sh "$source/tests/check_man_pages.sh" "$work/root/usr/share/man/man1/grtbook-upgrade.1" \
  "$work/root/usr/share/man/man1/grtbook-inspect.1" || fail "its man pages do not lint cleanly"
echo "package: $(basename "$deb") installs, runs${emulator:+ under ${emulator%% *}} and has clean man pages"
