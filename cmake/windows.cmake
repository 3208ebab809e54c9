# The Windows side of the platform seam, and the Windows package: the programs, the operator's
# guide, the README and the manual pages rendered for a machine without man.

target_sources(grtbook PRIVATE
  src/platform/windows/windows_error.cpp
  src/platform/windows/wide_text.cpp
  src/platform/windows/handle_output.cpp
  src/platform/windows/windows_files.cpp
  src/platform/windows/windows_lock_file.cpp
  src/platform/windows/windows_clock.cpp
  src/platform/windows/windows_signals.cpp
  src/platform/windows/windows_keyboard.cpp
  src/platform/windows/windows_console.cpp
  src/platform/windows/system_parts.cpp
  src/platform/windows/wildcards.cpp
  src/platform/windows/windows_security.cpp
)
# Wide-character APIs only, and no min/max macros in the way of the standard library's.
target_compile_definitions(grtbook PUBLIC UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX
                                          _WIN32_WINNT=0x0601)
# The security API. Nothing that brings user32.dll or gdi32.dll into the process (SHELL32 does): a
# console program that has loaded them is sent no logoff or shutdown event.
target_link_libraries(grtbook PUBLIC advapi32)

if(MINGW)
  # Each .exe runs on its own: the C and C++ runtimes and winpthread are linked in. Stripped: the
  # static runtimes' debug information would more than double the programs.
  add_link_options(-static -static-libgcc -static-libstdc++ -s)
  target_link_options(grtbook INTERFACE -static)
endif()

# On Windows the programs and their documents sit side by side at the top of the package.
set(CMAKE_INSTALL_BINDIR "." CACHE PATH "Where the programs go" FORCE)

find_program(GRTBOOK_MANDOC mandoc)
set(grtbook_manuals)
foreach(page ${GRTBOOK_PROGRAMS})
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
# Text files in the zip have Windows' line ends, so that Notepad on Windows 7 shows their lines.
set(grtbook_texts)
foreach(text README.md docs/windows-guide.txt)
  get_filename_component(name ${text} NAME)
  if(name STREQUAL "windows-guide.txt")
    set(name GUIDE.TXT)
  endif()
  set(output ${CMAKE_BINARY_DIR}/package-text/${name})
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_SOURCE_DIR}/${text} -DOUTPUT=${output}
            -P ${CMAKE_SOURCE_DIR}/cmake/crlf.cmake
    DEPENDS ${CMAKE_SOURCE_DIR}/${text} ${CMAKE_SOURCE_DIR}/cmake/crlf.cmake VERBATIM)
  list(APPEND grtbook_texts ${output})
endforeach()
add_custom_target(manuals ALL DEPENDS ${grtbook_manuals} ${grtbook_texts})
install(FILES ${grtbook_manuals} ${grtbook_texts} DESTINATION .)

# x86 or x86_64, from the toolchain file.
if(NOT GRTBOOK_WINDOWS_ARCH)
  set(GRTBOOK_WINDOWS_ARCH ${CMAKE_SYSTEM_PROCESSOR})
endif()
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME grtbook-upgrade)
set(CPACK_PACKAGE_FILE_NAME grtbook-upgrade-windows-${GRTBOOK_WINDOWS_ARCH})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
