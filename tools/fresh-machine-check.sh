#!/usr/bin/env bash
# A newcomer's first steps on a fresh machine, as README.md writes them. Makes a minimal root file
# system of this machine's own Debian release (mmdebstrap --variant=minbase, from this machine's
# configured package sources) with only git and ca-certificates added, clones the committed
# sources (HEAD) into /root there, and runs, in that system, every line of the README's first
# shell block: the set-up line that installs what building needs, then `make demo` and
# `make demo-downgrade`. The lines are taken from README.md itself, so the check follows the
# README. Any line that fails fails the check, and so does an install step the README leaves out.
#
# Usage: fresh-machine-check.sh [--full] [--keep] [--sources FILE] [--cache DIR | --no-cache]
#   --full          also the block's `make test`, the whole test suite (it installs the rest of
#                   what the tests need itself); not part of CI
#   --keep          leave the root file system in place for a look inside, and say where
#   --sources FILE  the package sources (sources.list or deb822 .sources) to build it from;
#                   by default this machine's: /etc/apt/sources.list.d/debian.sources, or else
#                   /etc/apt/sources.list
#   --cache DIR     keep the downloaded packages in DIR for the next check, as apt keeps them in
#                   /var/cache/apt/archives (apt still checks each against the sources' lists);
#                   by default /var/cache/grtbook-fresh-machine-check. --no-cache: none kept
#
# Runs as root (mmdebstrap's root mode, chroot, mounts in a mount namespace of its own that ends
# with the check). The lines run as root there, so a `sudo ` in them is dropped: a minimal Debian
# has no sudo, and root needs none. Each line gets "y" on its standard input, as a newcomer would
# answer apt-get's question.
set -euo pipefail
cd "$(dirname "$0")/.."

full=false
keep=false
sources=
cache=/var/cache/grtbook-fresh-machine-check
while (($# > 0)); do
  case $1 in
    --full) full=true ;;
    --keep) keep=true ;;
    --sources)
      sources=${2:?--sources needs a file}
      shift
      ;;
    --cache)
      cache=${2:?--cache needs a directory}
      shift
      ;;
    --no-cache) cache= ;;
    *)
      echo "usage: $0 [--full] [--keep] [--sources FILE] [--cache DIR | --no-cache]" >&2
      exit 2
      ;;
  esac
  shift
done

fail() {
  echo "fresh-machine-check: $*" >&2
  exit 1
}

[[ $(id -u) -eq 0 ]] || fail "run it as root: it makes a root file system and enters it with chroot"
command -v mmdebstrap >/dev/null || fail "mmdebstrap is not installed (tools/ensure-test-tools.sh fresh-machine-check)"
# shellcheck source=/dev/null
release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[[ -n $release ]] || fail "/etc/os-release names no Debian release (VERSION_CODENAME)"
if [[ -z $sources ]]; then
  for candidate in /etc/apt/sources.list.d/debian.sources /etc/apt/sources.list; do
    if [[ -s $candidate ]]; then
      sources=$candidate
      break
    fi
  done
fi
[[ -n $sources && -f $sources ]] || fail "no package sources found; name a file with --sources"

# The README's first shell block: the newcomer's steps, one command a line.
mapfile -t steps < <(awk '/^```sh$/ { inside = 1; next } inside && /^```/ { exit } inside && NF' README.md)
((${#steps[@]} > 0)) || fail "README.md has no \`\`\`sh block"
printf '%s\n' "${steps[@]}" | grep -q '^make demo' || fail "README.md's first block does not run make demo"
git diff --quiet HEAD -- || echo "fresh-machine-check: the check runs the committed HEAD, not the changes in the working tree"

root=$(mktemp -d "${TMPDIR:-/tmp}/grtbook-fresh-XXXXXX")
cleanup() {
  # The mounts belonged to the check's own mount namespace and ended with it; --one-file-system
  # keeps rm out of anything that was mounted all the same.
  if $keep; then
    echo "The root file system stays in $root (rm -rf --one-file-system $root)"
  else
    rm -rf --one-file-system "$root"
  fi
}
trap cleanup EXIT

start=$SECONDS
echo "== a minimal $release system in $root, from $sources"
cached=()
if [[ -n $cache ]]; then
  mkdir -p "$cache/partial"
  cache=$(cd "$cache" && pwd)
  [[ $cache != *[[:space:]]* ]] || fail "the cache's path '$cache' has a space, which mmdebstrap's hooks take apart"
  # The packages downloaded before are put in place first, and every package used is kept after.
  cached=(--skip=essential/unlink
          --setup-hook="mkdir -p \"\$1/var/cache/apt/archives\""
          --setup-hook="sync-in $cache /var/cache/apt/archives/"
          --customize-hook="sync-out /var/cache/apt/archives $cache")
fi
mmdebstrap --quiet --variant=minbase --include=git,ca-certificates "${cached[@]}" "$release" "$root" \
  "$sources"
echo "   made in $((SECONDS - start)) seconds"

# The committed sources, cloned there as a newcomer clones them: with that system's git.
git bundle create --quiet "$root/tmp/grtbook-upgrade.bundle" HEAD
checks=()
for step in "${steps[@]}"; do
  if [[ $step == "make test"* ]] && ! $full; then
    continue
  fi
  checks+=("${step//sudo /}")
done

# The script the newcomer's shell runs: clone, then each line, timed, stopping at the first error.
{
  echo 'set -e'
  echo 'git clone --quiet /tmp/grtbook-upgrade.bundle /root/grtbook-upgrade 2>/dev/null'
  echo 'cd /root/grtbook-upgrade'
  for check in "${checks[@]}"; do
    printf 'echo %q\n' "== $check"
    echo 'began=$SECONDS'
    # On lines of their own: a comment at the line's end ends there.
    printf 'yes | (\n%s\n) || { status=$?; echo %q >&2; exit $status; }\n' "$check" \
      "fresh-machine-check: this line of README.md failed: $check"
    echo 'echo "   $((SECONDS - began)) seconds"'
  done
} >"$root/tmp/newcomer.sh"

run_start=$SECONDS
# A mount and PID namespace of its own: /proc and /dev inside the new system go away with it, and
# so does any process a step leaves behind.
unshare --mount --propagation private --pid --fork --kill-child -- bash -c '
  set -e
  root=$1
  mount -t proc proc "$root/proc"
  if [[ -n $2 ]]; then mount --bind "$2" "$root/var/cache/apt/archives"; fi
  mount --rbind /dev "$root/dev"
  mount --make-rslave "$root/dev"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  exec chroot "$root" /usr/bin/env -i HOME=/root USER=root LOGNAME=root SHELL=/bin/bash \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin TERM=dumb \
    /bin/bash /tmp/newcomer.sh
' check "$root" "$cache" </dev/null
echo "The README's steps took $((SECONDS - run_start)) seconds; the whole check $((SECONDS - start)) seconds."
