# `make package` (cpack -G DEB in the build directory): hrg_<version>_amd64.deb,
# the installation of cmake/Install.cmake under /usr.
#
# One package, with the header, the CMake and pkg-config files beside the
# library and the tool, rather than a -dev split: the development part is one
# header and three small files, a host of the plug-in needs both halves, and
# one file to hand to users is what they install.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME hrg)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT ${HRG_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "grouping engine for hospital activity (HRGs)")
set(CPACK_PACKAGE_DESCRIPTION
  "hrg assigns Healthcare Resource Groups and derived values to cases of hospital
activity (spells with their episodes) in seven care settings, from six
enciphered reference tables.
.
This package holds the plug-in libhrg with its C header, CMake and pkg-config
files, the command-line tool hrg (group batches of JSON Lines or CSV, check
reference data, print the schema), an illustrative sample reference data set
and examples.")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Depends from the binaries' own needs (dpkg-shlibdeps); the build-only
# packages (headers of Boost, RapidJSON, CLI11) leave nothing behind.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Python package (cmake/Install.cmake) needs the interpreter it is
# installed for; CPack adds the computed dependencies to this one.
if(EXISTS ${CMAKE_SOURCE_DIR}/python/hrg)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS python3)
endif()
# A shlibs file, so packages built against libhrg depend on this one.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# The ldconfig trigger Debian asks of a package with a shared library (CPack's
# maintainer scripts still call ldconfig as well, which is harmless).
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
