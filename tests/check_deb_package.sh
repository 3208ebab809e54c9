#!/bin/sh
# The Debian package that `make deb` builds from debian/ with dpkg-buildpackage, as a packager and
# an operator meet it: two copies of the sources at two different paths build byte-identical
# packages (the build is reproducible); its control fields are those of debian/control, with the
# dependencies dpkg-shlibdeps found; lintian -I --pedantic finds no error or warning in the .changes;
# /usr/share/doc/grtbook-upgrade holds the copyright file, the changelog, the README and docs/; once
# unpacked into a scratch root with `dpkg -x`, its program runs and its man pages render cleanly
# with the version in their footer. Never touches the machine's own packages.
# A cross build's package (ARCHITECTURE given) is built once, with Debian's cross compiler, and its
# program runs under the emulator that GRTBOOK_EMULATOR names (qemu-aarch64 -L /usr/aarch64-linux-gnu).
# Exits 77, which ctest counts as skipped, where dpkg-buildpackage or debhelper is missing.
# Usage: check_deb_package.sh SOURCE_DIR VERSION [ARCHITECTURE]
set -eu
source=$1
version=$2
architecture=${3:-}
emulator=${GRTBOOK_EMULATOR:-}
for tool in dpkg-buildpackage dh; do
  command -v "$tool" >/dev/null ||
    { echo "skipped: $tool is not installed (Debian: dpkg-dev, debhelper)"; exit 77; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/grtbook-deb-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "package: $*"
  exit 1
}

# A copy of the sources as a clone holds them: the files git knows of (new ones too, so that the
# test sees the working tree), or without git everything but the build directories.
copy_sources() {
  mkdir -p "$1"
  if git -C "$source" rev-parse --git-dir >/dev/null 2>&1; then
    (cd "$source" && git ls-files -z --cached --others --exclude-standard |
      tar --null --ignore-failed-read -T - -cf -) | tar -xf - -C "$1"
  else
    (cd "$source" && tar --exclude=./.git --exclude='./build*' --exclude='./obj-*' -cf - .) |
      tar -xf - -C "$1"
  fi
}

# Builds the package in a copy of the sources at $1, as the README says, into $1/out.
build_package() {
  copy_sources "$1"
  # Not as part of whatever make started the tests: none of its settings reach this one.
  env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -C "$1" deb BUILD="$1/out" \
    ${architecture:+ARCH=$architecture} >"$1.log" 2>&1 ||
    { tail -n 40 "$1.log"; fail "make deb failed in $1"; }
}

build_package "$work/first/grtbook-upgrade"
out="$work/first/grtbook-upgrade/out"
[ -n "$architecture" ] || architecture=$(dpkg --print-architecture)
name="grtbook-upgrade_${version}_$architecture"
deb="$out/$name.deb"
[ -f "$deb" ] || fail "no $name.deb: $(ls "$out")"

if [ -z "$emulator" ]; then
  # Another path, of another length: the paths of the build reach neither the programs nor their
  # debugging symbols, and the files' times come from the changelog, not from the clock.
  build_package "$work/second-clone/src/grtbook-upgrade"
  for built in "$out"/*.deb; do
    cmp "$built" "$work/second-clone/src/grtbook-upgrade/out/$(basename "$built")" ||
      fail "$(basename "$built") differs when the sources are at another path"
  done
  reproducible="built byte for byte alike at two paths, "
fi

field() { dpkg-deb --field "$deb" "$1"; }
control() { sed -n "s/^$1: //p" "$source/debian/control" | head -n 1; }
[ "$(field Package)" = grtbook-upgrade ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not '$version'"
[ "$(field Maintainer)" = "$(control Maintainer)" ] || fail "Maintainer is '$(field Maintainer)'"
[ "$(field Architecture)" = "$architecture" ] ||
  fail "Architecture is '$(field Architecture)', not '$architecture'"
case "$(field Depends)" in *libc6*) ;; *) fail "Depends is '$(field Depends)', without libc6" ;; esac
# Only the target's own package names: no ":arm64" qualifier, no cross compiler's package.
case "$(field Depends)" in *:* | *-cross*) fail "Depends is '$(field Depends)'" ;; esac
[ "$(dpkg-deb --field "$deb" Description | head -n 1)" = "$(control Description)" ] ||
  fail "Description is not that of debian/control"

dpkg -x "$deb" "$work/root"
for program in grtbook-upgrade grtbook-downgrade grtbook-inspect; do
  [ -x "$work/root/usr/bin/$program" ] || fail "no usr/bin/$program"
done
shown=$($emulator "$work/root/usr/bin/grtbook-upgrade" --version) || fail "grtbook-upgrade --version failed"
[ "$(printf '%s\n' "$shown" | head -n 1)" = "grtbook-upgrade $version" ] ||
  fail "grtbook-upgrade --version says '$shown'"
doc="$work/root/usr/share/doc/grtbook-upgrade"
head -n 1 "$doc/copyright" | grep -q "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ||
  fail "no machine-readable copyright file"
grep -q "MIT" "$doc/copyright" || fail "the copyright file does not name the MIT licence"
for file in README.md docs/safety.md docs/windows.md docs/windows-guide.txt; do
  [ -f "$doc/$file" ] || [ -f "$doc/$file.gz" ] || fail "no $file in /usr/share/doc/grtbook-upgrade"
done
gzip -dc "$doc/changelog.gz" >"$work/changelog" || fail "no changelog.gz"
cmp -s "$work/changelog" "$source/debian/changelog" || fail "the changelog is not debian/changelog"
for page in grtbook-upgrade grtbook-downgrade grtbook-inspect; do
  gzip -dc "$work/root/usr/share/man/man1/$page.1.gz" >"$work/$page.1" || fail "no $page.1.gz"
done
sh "$source/tests/check_man_pages.sh" "$version" "$work/grtbook-upgrade.1" \
  "$work/grtbook-downgrade.1" "$work/grtbook-inspect.1" ||
  fail "its man pages do not lint cleanly"

if command -v lintian >/dev/null; then
  # -I shows the informational tags too, hardening-no-* among them; --pedantic the pickiest.
  lintian -I --pedantic --fail-on error,warning "$out/$name.changes" >"$work/lintian.txt" \
    2>"$work/lintian.err" && ! grep -q "hardening-no-" "$work/lintian.txt" ||
    { cat "$work/lintian.txt" "$work/lintian.err"; fail "lintian finds fault with it"; }
  checked="lintian-clean"
else
  checked="not checked by lintian, which is not installed"
fi
echo "package: $name.deb ${reproducible:-}installs, runs${emulator:+ under ${emulator%% *}}, has clean man pages and is $checked"
