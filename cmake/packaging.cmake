# Installation of the manual page and the documentation, and the Debian
# package: `cpack -G DEB` in a build tree writes skyledger_<version>_<arch>.deb
# with /usr/bin/skyl, its manual page and the documentation.
include(GNUInstallDirs)

# Installed directories are rwxr-xr-x whatever the umask of the build.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The manual page is installed gzipped, as Debian policy asks. gzip -n leaves
# the file name and time stamp out, so the same page always gives the same
# bytes.
find_program(SKYL_GZIP gzip)
if(NOT SKYL_GZIP)
  message(FATAL_ERROR "gzip is needed to compress the manual page doc/skyl.1")
endif()
set(skyl_man_source ${PROJECT_SOURCE_DIR}/doc/skyl.1)
set(skyl_man_dir ${PROJECT_BINARY_DIR}/man)
set(skyl_man_gz ${skyl_man_dir}/skyl.1.gz)
add_custom_command(
  OUTPUT ${skyl_man_gz}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${skyl_man_dir}
  COMMAND ${CMAKE_COMMAND} -E copy ${skyl_man_source} ${skyl_man_dir}/skyl.1
  COMMAND ${SKYL_GZIP} -9nf ${skyl_man_dir}/skyl.1
  DEPENDS ${skyl_man_source}
  COMMENT "Compressing the manual page skyl.1"
  VERBATIM)
add_custom_target(skyl_manpage ALL DEPENDS ${skyl_man_gz})

install(FILES ${skyl_man_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The README links the files of doc/ by their places in the source tree, so
# they keep those places beside it.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/doc/compatibility.md
              ${PROJECT_SOURCE_DIR}/doc/datafile-format.md
              ${PROJECT_SOURCE_DIR}/doc/examples-heatmap.svg
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/doc)

# CPack: the Debian package. The values below reach CPack's configuration
# files as they are written here.
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_PACKAGE_NAME skyledger)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Skyledger contributors")
set(CPACK_PACKAGE_CONTACT "Skyledger contributors <skyledger@example.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL https://skyledger.example.org/)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "planets-in-signs lists from Astrolog chart listings")
set(CPACK_PACKAGE_DESCRIPTION
    "Skyledger collects the planetary positions from many people's birth charts,\n"
    "given as the plain-text chart listings that Astrolog writes, and lists for\n"
    "each planet and each zodiac sign the people who have that planet in that\n"
    "sign.\n"
    "\n"
    "The command skyl reads the name and the positions of the Sun, the Moon, the\n"
    "planets and the Uranian points from each chart into a plain-text datafile,\n"
    "and writes a planets-in-signs report from one or more datafiles.\n"
    "\n"
    "For research, skyl count counts a group's people per planet and sign,\n"
    "tests the counts against a uniform baseline or a control group and draws\n"
    "them as an SVG heatmap, and skyl export writes the records as CSV or JSON\n"
    "Lines for R, pandas and spreadsheets.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${CPACK_PACKAGE_HOMEPAGE_URL})
# Depends is computed from the binary by dpkg-shlibdeps (package dpkg-dev);
# cpack-options.cmake stops `cpack -G DEB` when it is missing.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack-options.cmake)

# `cpack --config CPackSourceConfig.cmake` (or make package_source): the
# sources without build trees and version control.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME skyledger-${PROJECT_VERSION})
set(CPACK_SOURCE_IGNORE_FILES "/\\.git/" "/build[^/]*/" "/people\\.dat$" "/report\\.txt$")

include(CPack)
