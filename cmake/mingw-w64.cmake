# What the two Windows toolchains share: Debian's MinGW-w64 for GRTBOOK_MINGW_PREFIX, set by
# mingw-w64-x86.cmake (i686-w64-mingw32) or mingw-w64-x86_64.cmake (x86_64-w64-mingw32).
set(CMAKE_SYSTEM_NAME Windows)

# The posix flavour of the compiler gives the full C++ thread library (the tests' GoogleTest uses
# it); linked statically, it adds no DLL to ship.
find_program(CMAKE_CXX_COMPILER NAMES ${GRTBOOK_MINGW_PREFIX}-g++-posix ${GRTBOOK_MINGW_PREFIX}-g++
             REQUIRED)
find_program(CMAKE_C_COMPILER NAMES ${GRTBOOK_MINGW_PREFIX}-gcc-posix ${GRTBOOK_MINGW_PREFIX}-gcc)
find_program(CMAKE_RC_COMPILER NAMES ${GRTBOOK_MINGW_PREFIX}-windres)
# The import tables are read with it (tests/check_windows_imports.sh).
find_program(GRTBOOK_OBJDUMP NAMES ${GRTBOOK_MINGW_PREFIX}-objdump objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${GRTBOOK_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests run the cross-built programs through Wine: the 32-bit ones through its 32-bit loader.
find_program(GRTBOOK_WINE NAMES ${GRTBOOK_WINE_NAMES})
if(GRTBOOK_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${GRTBOOK_WINE})
endif()
