# Read by cpack in a cross build (CPACK_PROJECT_CONFIG_FILE). dpkg-shlibdeps, which cpack runs to
# find the package's Depends, reads the programs with the target's tools and looks for the
# target's libraries only when told the target's architecture; and the names it finds for the
# cross compiler's libraries need putting right (see cross_shlibdeps.sh).
if(CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
  set(ENV{DEB_HOST_ARCH} ${CPACK_DEBIAN_PACKAGE_ARCHITECTURE})
  set(SHLIBDEPS_EXECUTABLE ${CMAKE_CURRENT_LIST_DIR}/cross_shlibdeps.sh)
endif()
