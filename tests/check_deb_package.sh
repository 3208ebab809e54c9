#!/bin/sh
# The Debian package that `cpack -G DEB` makes: its control fields as a packager expects them
# (dependencies computed by dpkg-shlibdeps), what Debian's policy asks of its files (a copyright
# file, a compressed changelog and man pages, hardened programs: lintian, when it is installed,
# finds no error, warning or hardening-no-* tag), and once unpacked into a scratch root with
# `dpkg -x`, its program runs and its man pages render cleanly. Never touches the machine's own
# packages. A cross build's package is for its target's architecture, and its program runs under
# the emulator that GRTBOOK_EMULATOR names (qemu-aarch64 -L /usr/aarch64-linux-gnu).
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
# The build names no Maintainer (whoever builds a package is its Maintainer): the test names one.
maintainer="Grtbook Tests <tests@grtbook-upgrade.example.org>"
package() {
  cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/$1" \
    -D "CPACK_DEBIAN_PACKAGE_MAINTAINER=$2" >"$work/$1.log" 2>&1
}

# Without a Maintainer there is no package, and cpack says what to set.
if package nameless ""; then fail "cpack made a package with no Maintainer"; fi
grep -q "GRTBOOK_PACKAGE_MAINTAINER" "$work/nameless.log" ||
  { cat "$work/nameless.log"; fail "cpack did not say how to name the Maintainer"; }

package out "$maintainer" || { cat "$work/out.log"; fail "cpack failed"; }
deb=$(ls "$work"/out/*.deb)
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = grtbook-upgrade ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not '$version'"
[ "$(field Maintainer)" = "$maintainer" ] || fail "Maintainer is '$(field Maintainer)'"
[ "$(field Architecture)" = "$architecture" ] ||
  fail "Architecture is '$(field Architecture)', not '$architecture'"
[ "$(basename "$deb")" = "grtbook-upgrade_${version}_$architecture.deb" ] || fail "named $(basename "$deb")"
case "$(field Depends)" in *libc6*) ;; *) fail "Depends is '$(field Depends)', without libc6" ;; esac
# Only the target's own package names: no ":arm64" qualifier, no cross compiler's package.
case "$(field Depends)" in *:* | *-cross*) fail "Depends is '$(field Depends)'" ;; esac
[ -n "$(field Description)" ] || fail "no Description"

dpkg -x "$deb" "$work/root"
for program in grtbook-upgrade grtbook-downgrade grtbook-inspect; do
  [ -x "$work/root/usr/bin/$program" ] || fail "no usr/bin/$program"
done
shown=$($emulator "$work/root/usr/bin/grtbook-upgrade" --version) || fail "grtbook-upgrade --version failed"
[ "$shown" = "grtbook-upgrade $version" ] || fail "grtbook-upgrade --version says '$shown'"
doc="$work/root/usr/share/doc/grtbook-upgrade"
head -n 1 "$doc/copyright" | grep -q "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ||
  fail "no machine-readable copyright file"
grep -q "MIT" "$doc/copyright" || fail "the copyright file does not name the MIT licence"
gzip -dc "$doc/changelog.gz" >"$work/changelog" || fail "no changelog.gz"
head -n 1 "$work/changelog" | grep -qF "grtbook-upgrade ($version)" ||
  fail "the changelog's newest entry is not for $version: $(head -n 1 "$work/changelog")"
grep -qF " -- $maintainer  " "$work/changelog" || fail "the changelog is not signed by the Maintainer"
for page in grtbook-upgrade grtbook-downgrade grtbook-inspect; do
  gzip -dc "$work/root/usr/share/man/man1/$page.1.gz" >"$work/$page.1" || fail "no $page.1.gz"
done
sh "$source/tests/check_man_pages.sh" "$work/grtbook-upgrade.1" "$work/grtbook-downgrade.1" \
  "$work/grtbook-inspect.1" ||
  fail "its man pages do not lint cleanly"

# _FORTIFY_SOURCE works only where the compiler optimises, so a Debug build (the sanitizers' build,
# say) makes a package lintian rightly tags hardening-no-fortify-functions; only the build types a
# package is made from must be free of it.
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
case "$build_type" in
  Release | RelWithDebInfo | MinSizeRel) unhardened="hardening-no-" ;;
  *) unhardened="hardening-no-(bindnow|pie|relro|stackprotector)" ;;
esac
if command -v lintian >/dev/null; then
  # -I shows the informational tags too, among them hardening-no-*.
  lintian -I --fail-on error,warning "$deb" >"$work/lintian.txt" 2>"$work/lintian.err" &&
    ! grep -qE "$unhardened" "$work/lintian.txt" ||
    { cat "$work/lintian.txt" "$work/lintian.err"; fail "lintian finds fault with it"; }
  checked="lintian-clean"
else
  checked="not checked by lintian, which is not installed"
fi
echo "package: $(basename "$deb") installs, runs${emulator:+ under ${emulator%% *}}, has clean man pages and is $checked"
