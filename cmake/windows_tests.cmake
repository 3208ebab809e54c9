# The tests that hold on Windows, cross-built with GoogleTest from its sources and run under Wine
# (CMAKE_CROSSCOMPILING_EMULATOR): the portable tests and the Windows platform's own
# (cmake/test_lists.cmake), and the real .exe converting the sample database. What needs fork, a
# pseudo-terminal or libfaketime stays with the Linux build.

include(${CMAKE_CURRENT_LIST_DIR}/googletest_sources.cmake)
if(NOT GRTBOOK_GTEST_FROM_SOURCES)
  return()
endif()
# The Linux program whose result the Windows one must match.
set(GRTBOOK_LINUX_UPGRADE ${CMAKE_SOURCE_DIR}/build/grtbook-upgrade CACHE FILEPATH
    "The Linux grtbook-upgrade, built beforehand")

# Built by `make windows-test`, not by `make windows`.
add_executable(grtbook_tests EXCLUDE_FROM_ALL ${GRTBOOK_PORTABLE_TESTS} ${GRTBOOK_WINDOWS_TESTS})
target_compile_definitions(grtbook_tests PRIVATE GRTBOOK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
target_link_libraries(grtbook_tests PRIVATE grtbook_test_support grtbook_sample gtest gtest_main)

# One ctest entry for the whole test program: each start of Wine costs a second or more.
add_test(NAME WindowsUnitTests COMMAND grtbook_tests --gtest_brief=1)
add_test(NAME WindowsProgram.ConvertsTheSampleDatabaseAsLinuxDoes
  COMMAND sh ${CMAKE_SOURCE_DIR}/tests/check_emulated_conversion.sh
          $<TARGET_FILE:grtbook-upgrade> $<TARGET_FILE:grtbook-inspect> ${CMAKE_SOURCE_DIR}/examples
          ${GRTBOOK_LINUX_UPGRADE})
add_test(NAME WindowsProgram.DowngradesTheSampleDatabaseAsLinuxDoes
  COMMAND sh ${CMAKE_SOURCE_DIR}/tests/check_windows_downgrade.sh
          $<TARGET_FILE:grtbook-downgrade> $<TARGET_FILE:grtbook-inspect> ${CMAKE_SOURCE_DIR}/examples
          ${GRTBOOK_LINUX_UPGRADE})
add_test(NAME WindowsProgram.UnwindsOnCtrlC
  COMMAND sh ${CMAKE_SOURCE_DIR}/tests/check_windows_interrupt.sh
          $<TARGET_FILE:grtbook-upgrade> ${CMAKE_SOURCE_DIR}/examples)
# The door on another node, holding a category file open.
add_executable(hold_open EXCLUDE_FROM_ALL tests/support/hold_open_main.cpp)
target_link_options(hold_open PRIVATE -municode)
add_dependencies(grtbook_tests hold_open)
add_test(NAME WindowsProgram.HandlesWildcardsReadOnlyAndHeldFiles
  COMMAND sh ${CMAKE_SOURCE_DIR}/tests/check_windows_files.sh
          $<TARGET_FILE:grtbook-upgrade> $<TARGET_FILE:grtbook-inspect> $<TARGET_FILE:hold_open>
          ${CMAKE_SOURCE_DIR}/examples)
add_test(NAME WindowsPrograms.ShowNamesInTheOperatorsOwnCharacters
  COMMAND sh ${CMAKE_SOURCE_DIR}/tests/check_windows_names.sh
          $<TARGET_FILE:grtbook-upgrade> $<TARGET_FILE:grtbook-inspect> ${CMAKE_SOURCE_DIR}/examples)
set(grtbook_programs)
foreach(program ${GRTBOOK_PROGRAMS})
  list(APPEND grtbook_programs $<TARGET_FILE:${program}>)
endforeach()
add_test(NAME WindowsPrograms.ImportOnlyWhatWindows7Has
  COMMAND sh ${CMAKE_SOURCE_DIR}/tests/check_windows_imports.sh ${GRTBOOK_OBJDUMP}
          ${CMAKE_SOURCE_DIR}/tests/windows7_imports.txt ${grtbook_programs})
add_test(NAME WindowsProgram.DrawsEveryScreenAsLinuxDoes
  COMMAND sh ${CMAKE_SOURCE_DIR}/tests/check_windows_screens.sh
          $<TARGET_FILE:grtbook-upgrade> ${GRTBOOK_LINUX_UPGRADE} ${CMAKE_SOURCE_DIR}/examples)
# Wine quiet, and without the Mono and Gecko installers it would otherwise offer on a fresh prefix.
# The scripts run the programs through the build's own Wine, 32-bit for the 32-bit programs.
set_tests_properties(WindowsUnitTests WindowsProgram.ConvertsTheSampleDatabaseAsLinuxDoes
                     WindowsProgram.DowngradesTheSampleDatabaseAsLinuxDoes
                     WindowsProgram.UnwindsOnCtrlC WindowsProgram.DrawsEveryScreenAsLinuxDoes
                     WindowsProgram.HandlesWildcardsReadOnlyAndHeldFiles
                     WindowsPrograms.ShowNamesInTheOperatorsOwnCharacters
  PROPERTIES ENVIRONMENT
             "WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml=;WINE=${CMAKE_CROSSCOMPILING_EMULATOR}")
