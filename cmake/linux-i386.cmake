# Debian's i386 Linux: cmake -S . -B build-i386 -DCMAKE_TOOLCHAIN_FILE=cmake/linux-i386.cmake
set(CMAKE_SYSTEM_PROCESSOR i686)
set(GRTBOOK_CROSS_TRIPLET i686-linux-gnu)
set(GRTBOOK_CROSS_QEMU qemu-i386)
set(GRTBOOK_DEBIAN_ARCH i386)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)  # its libraries' directory under /usr/lib
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
