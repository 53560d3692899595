# Read by cpack once for each generator it runs (CPACK_PROJECT_CONFIG_FILE).
if(CPACK_GENERATOR STREQUAL "DEB")
  # Without dpkg-shlibdeps CPack would quietly make a package without Depends.
  find_program(SKYL_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(NOT SKYL_DPKG_SHLIBDEPS)
    message(FATAL_ERROR "dpkg-shlibdeps is needed to compute the package's dependencies; "
                        "install the Debian package dpkg-dev")
  endif()
endif()
