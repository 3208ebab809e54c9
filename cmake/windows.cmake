# The Windows side of the platform seam, and the Windows package: both programs, the README and
# the manual pages rendered for a machine without man.

target_sources(grtbook PRIVATE
  src/platform/windows/windows_error.cpp
  src/platform/windows/wide_text.cpp
  src/platform/windows/windows_files.cpp
  src/platform/windows/windows_clock.cpp
  src/platform/windows/windows_signals.cpp
  src/platform/windows/windows_keyboard.cpp
  src/platform/windows/windows_console.cpp
  src/platform/windows/system_parts.cpp
)
# Wide-character APIs only, and no min/max macros in the way of the standard library's.
target_compile_definitions(grtbook PUBLIC UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX
                                          _WIN32_WINNT=0x0601)
target_link_libraries(grtbook PUBLIC shell32)  # CommandLineToArgvW

if(MINGW)
  # Each .exe runs on its own: the C and C++ runtimes and winpthread are linked in.
  add_link_options(-static -static-libgcc -static-libstdc++)
  target_link_options(grtbook INTERFACE -static)
endif()

# On Windows the programs and their documents sit side by side at the top of the package.
set(CMAKE_INSTALL_BINDIR "." CACHE PATH "Where the programs go" FORCE)

find_program(GRTBOOK_MANDOC mandoc)
set(grtbook_manuals)
foreach(page grtbook-upgrade grtbook-downgrade grtbook-inspect)
  set(html ${CMAKE_BINARY_DIR}/${page}.html)
  if(GRTBOOK_MANDOC)
    add_custom_command(OUTPUT ${html}
      COMMAND ${GRTBOOK_MANDOC} -T html ${CMAKE_SOURCE_DIR}/man/${page}.1 > ${html}
      DEPENDS ${CMAKE_SOURCE_DIR}/man/${page}.1 VERBATIM)
  else()
    find_program(GRTBOOK_GROFF groff REQUIRED)
    add_custom_command(OUTPUT ${html}
      COMMAND ${GRTBOOK_GROFF} -man -T html ${CMAKE_SOURCE_DIR}/man/${page}.1 > ${html}
      DEPENDS ${CMAKE_SOURCE_DIR}/man/${page}.1 VERBATIM)
  endif()
  list(APPEND grtbook_manuals ${html})
endforeach()
add_custom_target(manuals ALL DEPENDS ${grtbook_manuals})
install(FILES ${grtbook_manuals} README.md DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME grtbook-upgrade)
set(CPACK_PACKAGE_FILE_NAME grtbook-upgrade-windows-x86_64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
