# Cross-builds the Windows programs on Linux with Debian's MinGW-w64 (g++-mingw-w64-x86-64):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(GRTBOOK_MINGW_PREFIX x86_64-w64-mingw32)
# The posix flavour of the compiler gives the full C++ thread library (the tests' GoogleTest uses
# it); linked statically, it adds no DLL to ship.
find_program(CMAKE_CXX_COMPILER NAMES ${GRTBOOK_MINGW_PREFIX}-g++-posix ${GRTBOOK_MINGW_PREFIX}-g++
             REQUIRED)
find_program(CMAKE_C_COMPILER NAMES ${GRTBOOK_MINGW_PREFIX}-gcc-posix ${GRTBOOK_MINGW_PREFIX}-gcc)
find_program(CMAKE_RC_COMPILER NAMES ${GRTBOOK_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${GRTBOOK_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests run the cross-built programs through Wine.
find_program(GRTBOOK_WINE NAMES wine64 wine)
if(GRTBOOK_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${GRTBOOK_WINE})
endif()
