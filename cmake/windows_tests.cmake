# The tests that hold on Windows, cross-built with GoogleTest from its sources and run under Wine
# (CMAKE_CROSSCOMPILING_EMULATOR): the unit tests, the whole runs in one process with a fake clock
# over real files, the Windows platform's own tests, and the real .exe converting the sample
# database. What needs fork, a pseudo-terminal or libfaketime stays with the Linux build.

include(${CMAKE_CURRENT_LIST_DIR}/googletest_sources.cmake)
if(NOT GRTBOOK_GTEST_FROM_SOURCES)
  return()
endif()
# The Linux program whose result the Windows one must match.
set(GRTBOOK_LINUX_UPGRADE ${CMAKE_SOURCE_DIR}/build/grtbook-upgrade CACHE FILEPATH
    "The Linux grtbook-upgrade, built beforehand")

# Built by `make windows-test`, not by `make windows`.
add_executable(grtbook_tests EXCLUDE_FROM_ALL
  tests/support/temp_dir.cpp
  tests/support/fake_clock.cpp
  tests/support/faulty_file_system.cpp
  tests/support/observed_file_system.cpp
  tests/support/card_fixtures.cpp
  tests/support/card_invariant.cpp
  tests/support/screen_console.cpp
  tests/support/door_config_text.cpp
  tests/support/door_database.cpp
  tests/support/in_process_run.cpp
  tests/support/shared_run.cpp
  tests/support/real_conversion.cpp
  tests/card_records_test.cpp
  tests/category_scan_test.cpp
  tests/category_conversion_test.cpp
  tests/command_line_test.cpp
  tests/sample_database_test.cpp
  tests/cp437_test.cpp
  tests/paths_test.cpp
  tests/buffered_text_file_test.cpp
  tests/buffered_record_file_test.cpp
  tests/record_positions_test.cpp
  tests/screen_texts_test.cpp
  tests/message_text_test.cpp
  tests/lock_file_text_test.cpp
  tests/prompt_test.cpp
  tests/run_sequence_test.cpp
  tests/whole_run_faults_test.cpp
  tests/category_lookup_test.cpp
  tests/card_stamps_test.cpp
  tests/date_code_test.cpp
  tests/door_config_test.cpp
  tests/conversion_estimate_test.cpp
  tests/conversion_check_test.cpp
  tests/shared_files_test.cpp
  tests/windows_files_test.cpp
  tests/windows_security_test.cpp
  tests/windows_clock_test.cpp
  tests/windows_console_test.cpp
  tests/windows_keyboard_test.cpp
)
target_include_directories(grtbook_tests PRIVATE tests)
target_compile_definitions(grtbook_tests PRIVATE GRTBOOK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
target_link_libraries(grtbook_tests PRIVATE grtbook grtbook_sample gtest gtest_main)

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
  PROPERTIES ENVIRONMENT
             "WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml=;WINE=${CMAKE_CROSSCOMPILING_EMULATOR}")
