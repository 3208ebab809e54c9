# Cross-builds the 32-bit Windows programs, for the operators whose door runs under 32-bit Windows
# (NTVDM) and who cannot run a 64-bit program, with Debian's MinGW-w64 (g++-mingw-w64-i686):
#   cmake -S . -B build-windows/x86 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86.cmake
set(CMAKE_SYSTEM_PROCESSOR x86)
set(GRTBOOK_MINGW_PREFIX i686-w64-mingw32)
set(GRTBOOK_WINDOWS_ARCH x86)
set(GRTBOOK_WINE_NAMES wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
