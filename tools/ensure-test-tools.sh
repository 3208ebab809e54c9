#!/usr/bin/env bash
# Installs the Debian packages that `make test` needs on a fresh Debian: CMake and a C++ compiler,
# GoogleTest and GoogleMock, libfaketime (the real program with a fast clock), mandoc and groff (the
# man pages), and dpkg-dev, debhelper and lintian (the Debian package is built and checked).
set -euo pipefail

packages=(cmake g++ libgtest-dev libgmock-dev faketime mandoc groff-base dpkg-dev debhelper lintian)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
((${#missing[@]} == 0)) && exit 0

if [[ $(id -u) -eq 0 ]] && command -v apt-get >/dev/null; then
  echo "Installing what the tests need: ${missing[*]}"
  # Another apt-get (an unattended upgrade, a second terminal) may hold the package lock: wait for
  # it rather than fail.
  apt=(apt-get -o DPkg::Lock::Timeout=300)
  "${apt[@]}" update -qq
  DEBIAN_FRONTEND=noninteractive "${apt[@]}" install -y -qq "${missing[@]}"
else
  echo "The tests need these Debian packages: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
