#!/usr/bin/env bash
# Installs the Debian packages a `make` target needs, whatever of them a fresh Debian (or Raspberry
# Pi OS) lacks, so that each target either runs or says what to install. What is needed for what:
#
#   programs                the programs alone: make, CMake and a C++ compiler (g++ brings the C
#                           library's headers with it)
#   test (the default)      every test of `make test`: GoogleTest and GoogleMock, libfaketime (the
#                           real program with a fast clock), mandoc and groff (the man pages),
#                           dpkg-dev, debhelper and lintian (the package is built and checked),
#                           acl, attr, e2fsprogs and libcap2-bin (files with ACLs, extended
#                           attributes, inode flags and capabilities), mount and util-linux (bind
#                           mounts, unshare), openssh-server, sshfs and fuse3 (the share tests),
#                           and ccache, which CI and the mutants use to compile less
#   deb                     `make deb`: dpkg-dev, debhelper and what debian/control builds with
#   deb-ARCH                `make deb ARCH=ARCH` (arm64, armhf, i386): the above and the cross
#                           compiler, with the target's C and C++ libraries
#   cross-ARCH              `make ARCH`: the cross compiler
#   cross-test-ARCH         `make cross-test-ARCH`: the tests, the cross compiler, qemu-user,
#                           GoogleTest's sources and the cross package
#   windows                 `make windows`: MinGW-w64 for 32 and 64 bits, zip, mandoc and groff
#   windows-test            `make windows-test`: the tests, and Wine for 32 and 64 bits
#   fresh-machine-check     `make fresh-machine-check`: mmdebstrap and git
#   ci                      what only .ci/run uses besides: clang with its sanitizer and fuzzer
#                           runtime, and Google Benchmark
#
# Run as root it installs what is missing with apt-get; as another user with sudo, with
# `sudo apt-get`; otherwise it names the packages and fails. --dry-run only says what it would
# install.
set -euo pipefail

dry_run=false
if [[ ${1:-} == --dry-run ]]; then
  dry_run=true
  shift
fi
(($# > 0)) || set -- test

# The cross compiler of a Debian architecture, which brings the target's C and C++ libraries.
cross_compiler() {
  case $1 in
    arm64) echo g++-aarch64-linux-gnu ;;
    armhf) echo g++-arm-linux-gnueabihf ;;
    i386) echo g++-i686-linux-gnu ;;
    *)
      echo "ensure-test-tools: no cross build is known for '$1' (arm64, armhf or i386)" >&2
      return 1
      ;;
  esac
}

packages=()
add() {
  case $1 in
    programs) packages+=(make cmake g++) ;;
    test)
      add programs
      packages+=(libgtest-dev libgmock-dev faketime mandoc groff-base dpkg-dev debhelper lintian
                 acl attr e2fsprogs libcap2-bin mount util-linux openssh-server openssh-client
                 sshfs fuse3 ccache)
      ;;
    deb) packages+=(make cmake g++ dpkg-dev debhelper) ;;
    deb-*)
      add deb
      # This machine's own architecture, named, needs no cross compiler.
      [[ ${1#deb-} == "$(dpkg --print-architecture)" ]] || packages+=("$(cross_compiler "${1#deb-}")")
      ;;
    cross-test-*)
      add test && add "deb-${1#cross-test-}"
      packages+=(qemu-user googletest)
      ;;
    cross-*) add programs && packages+=("$(cross_compiler "${1#cross-}")") ;;
    windows) packages+=(make cmake g++-mingw-w64-x86-64 g++-mingw-w64-i686 zip mandoc groff-base) ;;
    windows-test)
      add test && add windows
      packages+=(googletest tmux wine wine64 wine32:i386)
      ;;
    fresh-machine-check) packages+=(mmdebstrap git) ;;
    ci) packages+=(clang libclang-rt-14-dev libbenchmark-dev) ;;
    *)
      echo "ensure-test-tools: unknown need '$1'" >&2
      return 1
      ;;
  esac
}
for need in "$@"; do add "$need"; done

missing=()
for package in "${packages[@]}"; do
  [[ " ${missing[*]} " == *" $package "* ]] && continue
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
((${#missing[@]} == 0)) && exit 0

if $dry_run; then
  echo "Would install: ${missing[*]}"
  exit 0
fi

as_root=()
if [[ $(id -u) -ne 0 ]]; then
  if ! command -v sudo >/dev/null || ! command -v apt-get >/dev/null; then
    echo "This needs these Debian packages: ${missing[*]}" >&2
    echo "Install them with: sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
  as_root=(sudo)
fi
echo "Installing what this needs: ${missing[*]}"
# Wine for 32-bit Windows programs is a package of the i386 architecture.
if [[ " ${missing[*]} " == *":i386 "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${as_root[@]}" dpkg --add-architecture i386
fi
# Another apt-get (an unattended upgrade, a second terminal) may hold the package lock: wait for it
# rather than fail.
apt=("${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300)
"${apt[@]}" update -qq
"${apt[@]}" install -y -qq "${missing[@]}"
