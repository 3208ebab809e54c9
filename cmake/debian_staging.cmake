# Run by cpack on the files staged for the Debian package, before it packs them: what Debian's
# policy asks of a package beyond what `cmake --install` puts in place. The manual pages are
# compressed, and the package's documentation directory gets the copyright file and the Debian
# changelog, whose entries are signed by the package's Maintainer.
# Reads CPACK_TEMPORARY_INSTALL_DIRECTORY (the staging root), CPACK_PACKAGING_INSTALL_PREFIX,
# CPACK_DEBIAN_PACKAGE_MAINTAINER, CPACK_PACKAGE_VERSION and the file and tool names that
# CMakeLists.txt hands on in CPACK_GRTBOOK_*.

if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

if(CPACK_DEBIAN_PACKAGE_MAINTAINER STREQUAL "")
  message(FATAL_ERROR "The package needs a Maintainer, the person who builds it: configure with "
                      "-DGRTBOOK_PACKAGE_MAINTAINER=\"Name <address>\", or `make deb "
                      "MAINTAINER=\"Name <address>\"`, or set DEBFULLNAME and DEBEMAIL")
endif()

set(prefix "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
if(NOT IS_DIRECTORY "${prefix}/bin")
  message(FATAL_ERROR "no staged programs under '${prefix}'")
endif()

# gzip -9n: the strongest compression, and no name or time stored, so the same files give the
# same package.
function(compress file)
  execute_process(COMMAND "${CPACK_GRTBOOK_GZIP}" -9nf "${file}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot compress '${file}' with ${CPACK_GRTBOOK_GZIP}")
  endif()
endfunction()

file(GLOB pages "${prefix}/share/man/man1/*.1")
foreach(page IN LISTS pages)
  compress("${page}")
endforeach()

# The changelog's newest entry must be this version: a release without its entry is caught here.
file(READ "${CPACK_GRTBOOK_CHANGELOG}" changelog)
string(REGEX MATCH "^[a-z0-9.+-]+ \\(([^)]+)\\)" newest "${changelog}")
if(NOT CMAKE_MATCH_1 STREQUAL CPACK_PACKAGE_VERSION)
  message(FATAL_ERROR "the newest entry of ${CPACK_GRTBOOK_CHANGELOG} is for version "
                      "'${CMAKE_MATCH_1}', not ${CPACK_PACKAGE_VERSION}: add one for this release")
endif()
string(REPLACE "@MAINTAINER@" "${CPACK_DEBIAN_PACKAGE_MAINTAINER}" changelog "${changelog}")
set(doc "${prefix}/share/doc/${CPACK_PACKAGE_NAME}")
file(MAKE_DIRECTORY "${doc}")
file(WRITE "${doc}/changelog" "${changelog}")
compress("${doc}/changelog")
file(COPY_FILE "${CPACK_GRTBOOK_COPYRIGHT}" "${doc}/copyright")
