# Cross-builds the 64-bit Windows programs with Debian's MinGW-w64 (g++-mingw-w64-x86-64):
#   cmake -S . -B build-windows/x86_64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(GRTBOOK_MINGW_PREFIX x86_64-w64-mingw32)
set(GRTBOOK_WINDOWS_ARCH x86_64)
set(GRTBOOK_WINE_NAMES wine64 wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
