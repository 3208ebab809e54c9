# Debian's arm64 Linux: cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/linux-arm64.cmake
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(GRTBOOK_CROSS_TRIPLET aarch64-linux-gnu)
set(GRTBOOK_CROSS_QEMU qemu-aarch64)
set(GRTBOOK_DEBIAN_ARCH arm64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)  # its libraries' directory under /usr/lib
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
