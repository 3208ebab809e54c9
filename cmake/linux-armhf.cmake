# Debian's armhf Linux: cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/linux-armhf.cmake
set(CMAKE_SYSTEM_PROCESSOR arm)
set(GRTBOOK_CROSS_TRIPLET arm-linux-gnueabihf)
set(GRTBOOK_CROSS_QEMU qemu-arm)
set(GRTBOOK_DEBIAN_ARCH armhf)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)  # its libraries' directory under /usr/lib
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
