#!/bin/sh
# dpkg-shlibdeps for a cross build's package (DEB_HOST_ARCH set). The cross compiler's C and C++
# libraries come in Debian's cross packages, whose shlibs and symbols files name the target's
# packages with an architecture ("libc6:arm64") or by the cross package ("libgcc-s1-arm64-cross");
# on the target itself they are plain libc6, libgcc-s1 and libstdc++6.
set -eu
output=$(dpkg-shlibdeps "$@")
printf '%s\n' "$output" | sed -e "s/:$DEB_HOST_ARCH\([ ,]\|\$\)/\1/g" -e "s/-$DEB_HOST_ARCH-cross\([ ,]\|\$\)/\1/g"
