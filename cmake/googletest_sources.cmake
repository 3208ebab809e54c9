# GoogleTest built from its sources, for the builds that find no GoogleTest library for their
# target: the Windows build and the Linux cross builds. Sets GRTBOOK_GTEST_FROM_SOURCES when the
# targets gtest and gtest_main (GTest::gtest, GTest::gtest_main) are there.

set(GRTBOOK_GTEST_FROM_SOURCES OFF)
set(GRTBOOK_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
if(NOT EXISTS ${GRTBOOK_GTEST_SOURCE}/CMakeLists.txt)
  message(STATUS "No GoogleTest sources in ${GRTBOOK_GTEST_SOURCE} (Debian's googletest): "
                 "the tests are left out")
  return()
endif()
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(${GRTBOOK_GTEST_SOURCE} googletest EXCLUDE_FROM_ALL)
# GoogleTest is not ours to keep free of warnings.
target_compile_options(gtest PRIVATE -w)
target_compile_options(gtest_main PRIVATE -w)
set(GRTBOOK_GTEST_FROM_SOURCES ON)
