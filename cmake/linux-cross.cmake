# Cross-builds the Linux programs with one of Debian's cross compilers; included by the toolchain
# files linux-arm64.cmake, linux-armhf.cmake and linux-i386.cmake, which name the target:
#   GRTBOOK_CROSS_TRIPLET  the GNU triplet of the compiler and of its sysroot under /usr
#   GRTBOOK_CROSS_QEMU     the qemu-user program that runs the target's programs on this machine
#   GRTBOOK_DEBIAN_ARCH    the target's Debian architecture, for the package test and libfaketime
#   CMAKE_SYSTEM_PROCESSOR
# e.g. cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/linux-arm64.cmake
set(CMAKE_SYSTEM_NAME Linux)

find_program(CMAKE_CXX_COMPILER NAMES ${GRTBOOK_CROSS_TRIPLET}-g++ REQUIRED)
# GoogleTest's project, built from its sources for the tests, also enables C.
find_program(CMAKE_C_COMPILER NAMES ${GRTBOOK_CROSS_TRIPLET}-gcc)

set(GRTBOOK_CROSS_SYSROOT /usr/${GRTBOOK_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH ${GRTBOOK_CROSS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests, and the tests' own starts of the built programs, run the target's programs under qemu with
# the cross compiler's C and C++ libraries. -L alone gives the sysroot's dynamic loader but lets it
# find libc through this machine's /etc/ld.so.cache: where this machine has the target's libraries
# too (i386 ones come with 32-bit Wine), the program would run one glibc's loader with another's
# libc, and a forked child then spins for ever. The library path keeps both from the sysroot.
find_program(GRTBOOK_QEMU NAMES ${GRTBOOK_CROSS_QEMU})
if(GRTBOOK_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${GRTBOOK_QEMU} -L ${GRTBOOK_CROSS_SYSROOT} -E
                                    LD_LIBRARY_PATH=${GRTBOOK_CROSS_SYSROOT}/lib)
endif()
