# The tests and their helpers, each named once for every build that uses them: the native and cross
# builds (CMakeLists.txt), the Windows build (cmake/windows_tests.cmake), the fuzzers (fuzz/) and
# the benchmark (bench/). One file a line, in the order of their names.

# tests/support/: the helpers the tests share, built once as the library grtbook_test_support.
# These hold on every system.
set(GRTBOOK_TEST_SUPPORT_SOURCES
  tests/support/card_fixtures.cpp
  tests/support/card_invariant.cpp
  tests/support/door_config_text.cpp
  tests/support/door_database.cpp
  tests/support/fake_clock.cpp
  tests/support/faulty_file_system.cpp
  tests/support/in_process_run.cpp
  tests/support/new_layout_cases.cpp
  tests/support/observed_file_system.cpp
  tests/support/real_conversion.cpp
  tests/support/screen_console.cpp
  tests/support/shared_run.cpp
  tests/support/temp_dir.cpp
  tests/support/terminal_screen.cpp
)
# These start the built programs (fork, pseudo-terminals, libfaketime, an SSH server), set the
# time zone through the environment, or model what a power cut leaves of a run's files, symbolic
# links among them: POSIX systems only.
set(GRTBOOK_TEST_SUPPORT_POSIX_SOURCES
  tests/support/built_programs.cpp
  tests/support/crash_recorder.cpp
  tests/support/crash_states.cpp
  tests/support/fast_clock.cpp
  tests/support/fast_upgrade.cpp
  tests/support/pty_runner.cpp
  tests/support/ssh_share.cpp
  tests/support/time_zone.cpp
)

# One file per unit. The tests that hold on every system: the units, and the whole runs in one
# process with a fake clock over real files.
set(GRTBOOK_PORTABLE_TESTS
  tests/buffered_record_file_test.cpp
  tests/buffered_text_file_test.cpp
  tests/card_downgrade_test.cpp
  tests/card_layouts_test.cpp
  tests/card_records_test.cpp
  tests/card_stamps_test.cpp
  tests/category_conversion_test.cpp
  tests/category_lookup_test.cpp
  tests/category_scan_test.cpp
  tests/command_line_test.cpp
  tests/conversion_check_test.cpp
  tests/conversion_estimate_test.cpp
  tests/cp437_test.cpp
  tests/date_code_test.cpp
  tests/directory_lock_test.cpp
  tests/door_config_test.cpp
  tests/lock_file_text_test.cpp
  tests/message_text_test.cpp
  tests/paths_test.cpp
  tests/prompt_test.cpp
  tests/record_digest_test.cpp
  tests/record_positions_test.cpp
  tests/round_trip_test.cpp
  tests/run_sequence_test.cpp
  tests/sample_database_test.cpp  # tools/: the sample database
  tests/screen_texts_test.cpp
  tests/shared_files_test.cpp
  tests/whole_run_faults_test.cpp
)
# POSIX systems only: the POSIX side of the platform, what only POSIX files have (owners, modes,
# links, other users), and the whole program run as an operator runs it, in a pseudo-terminal with
# a fast clock, stopped, killed, fed hostile input and sharing its files with the door.
set(GRTBOOK_POSIX_TESTS
  tests/card_stamps_posix_test.cpp
  tests/category_conversion_posix_test.cpp
  tests/category_recheck_posix_test.cpp
  tests/category_links_posix_test.cpp
  tests/cp437_iconv_test.cpp
  tests/crash_states_posix_test.cpp
  tests/dates_and_verdicts_test.cpp
  tests/downgrade_faults_test.cpp
  tests/end_to_end_test.cpp
  tests/hostile_input_test.cpp
  tests/inspect_test.cpp
  tests/interrupt_test.cpp
  tests/kept_flags_posix_test.cpp
  tests/kill_test.cpp
  tests/other_users_files_posix_test.cpp
  tests/posix_clock_test.cpp
  tests/posix_console_test.cpp
  tests/posix_files_test.cpp
  tests/posix_keyboard_test.cpp
  tests/posix_lock_file_test.cpp
  tests/run_locks_posix_test.cpp
  tests/dead_share_posix_test.cpp
  tests/share_test.cpp
  tests/shared_files_posix_test.cpp
  tests/window_title_test.cpp
)
# Windows only: the Windows side of the platform.
set(GRTBOOK_WINDOWS_TESTS
  tests/windows_clock_test.cpp
  tests/windows_console_test.cpp
  tests/windows_files_test.cpp
  tests/windows_keyboard_test.cpp
  tests/windows_security_test.cpp
)

# The helpers as one library, for the tests, the fuzzers and the benchmark. Built only for what
# links it: a build of the programs alone never compiles it.
add_library(grtbook_test_support STATIC EXCLUDE_FROM_ALL ${GRTBOOK_TEST_SUPPORT_SOURCES})
target_include_directories(grtbook_test_support PUBLIC tests)
target_link_libraries(grtbook_test_support PUBLIC grtbook)
if(NOT WIN32)
  target_sources(grtbook_test_support PRIVATE ${GRTBOOK_TEST_SUPPORT_POSIX_SOURCES})
  # How the helpers start a built program: through the emulator in a cross build, directly
  # otherwise.
  set(grtbook_emulator_words "")
  foreach(word IN LISTS CMAKE_CROSSCOMPILING_EMULATOR)
    string(APPEND grtbook_emulator_words "\"${word}\", ")
  endforeach()
  configure_file(tests/support/target_system.h.in generated/target_system.h @ONLY)
  target_link_libraries(grtbook_test_support PUBLIC util)  # forkpty, openpty
endif()
