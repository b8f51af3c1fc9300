# `cmake --install build --prefix P` (or `make install PREFIX=P`):
#   bin/hrg                                   the command-line tool
#   lib/<multiarch>/libhrg.so.1.0, .so.1, .so the plug-in, SONAME libhrg.so.1
#   include/hrg/plugin.h                      its one public header
#   lib/<multiarch>/cmake/hrg/                find_package(hrg): target hrg::hrg
#   lib/<multiarch>/pkgconfig/hrg.pc          pkg-config hrg
#   share/hrg/data/sample/, share/hrg/examples/
#   share/man/man1/hrg.1.gz, hrg-<command>.1.gz
#   share/doc/hrg/                            copyright, changelog
#   lib/python3/dist-packages/hrg/            the Python package, when there is one
# Everything is found relative to the prefix, so an installed tree can be moved.
include(CMakePackageConfigHelpers)

set(HRG_PACKAGE_MAINTAINER "hrg developers <hrg-developers@example.org>"
    CACHE STRING "Maintainer named in the Debian package and its changelog")

# Libraries go to lib/<multiarch> whatever the prefix (GNUInstallDirs would do
# so only for /usr), so a test prefix has the layout of the Debian package.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_LIBRARY_ARCHITECTURE AND NOT DEFINED CMAKE_INSTALL_LIBDIR)
  set(CMAKE_INSTALL_LIBDIR "lib/${CMAKE_LIBRARY_ARCHITECTURE}" CACHE PATH "Object code libraries (LIBDIR)")
endif()
include(GNUInstallDirs)

set(HRG_CMAKE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/hrg)
set(HRG_DATA_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/hrg)

# The SONAME carries the major version: a host linked against 1.x keeps
# loading any later 1.y. (A Windows DLL has no SONAME.)
if(NOT WIN32)
  set_target_properties(hrg PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
endif()

install(TARGETS hrg EXPORT hrgTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${CMAKE_SOURCE_DIR}/include/hrg/plugin.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/hrg)

# find_package(hrg): the imported target hrg::hrg and a version file that
# accepts any request of the same major version.
install(EXPORT hrgTargets NAMESPACE hrg:: DESTINATION ${HRG_CMAKE_INSTALL_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/hrgConfig.cmake.in
  ${CMAKE_BINARY_DIR}/hrgConfig.cmake INSTALL_DESTINATION ${HRG_CMAKE_INSTALL_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/hrgConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/hrgConfig.cmake ${CMAKE_BINARY_DIR}/hrgConfigVersion.cmake
  DESTINATION ${HRG_CMAKE_INSTALL_DIR})

# pkg-config: the prefix is that of the installation, known only when it runs
# (`--prefix`, or /usr inside the package), so the file is written then, in a
# folder of its own (installations may run at the same time).
set(HRG_PC_PREFIX "@HRG_PC_PREFIX@")  # left for the install-time pass
configure_file(${CMAKE_CURRENT_LIST_DIR}/hrg.pc.in ${CMAKE_BINARY_DIR}/pkgconfig/hrg.pc.in @ONLY)
install(CODE "
  string(RANDOM LENGTH 16 hrg_pc_folder)
  set(hrg_pc_folder \"${CMAKE_BINARY_DIR}/pkgconfig/\${hrg_pc_folder}\")
  set(HRG_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  configure_file(\"${CMAKE_BINARY_DIR}/pkgconfig/hrg.pc.in\" \"\${hrg_pc_folder}/hrg.pc\" @ONLY)
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig\" TYPE FILE
       FILES \"\${hrg_pc_folder}/hrg.pc\")
  file(REMOVE_RECURSE \"\${hrg_pc_folder}\")")

if(TARGET hrg_cli)
  install(TARGETS hrg_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The tool looks for its default reference data here, relative to itself
  # (tools/host.h).
  install(FILES ${HRG_SAMPLE_PACKED_FILES} ${HRG_SAMPLE_SOURCE_DIR}/README.md
    DESTINATION ${HRG_DATA_INSTALL_DIR}/data/sample)
  include(${CMAKE_CURRENT_LIST_DIR}/ManPages.cmake)
endif()
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${HRG_DATA_INSTALL_DIR}/examples)

install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  # The changelog of a Debian native package: compressed, with the version of
  # the build and the day it was configured (SOURCE_DATE_EPOCH when set).
  string(TIMESTAMP HRG_CHANGELOG_DATE "%a, %d %b %Y 00:00:00 +0000" UTC)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${CMAKE_BINARY_DIR}/doc/changelog @ONLY)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/doc/changelog.gz
    COMMAND gzip -9nf -k ${CMAKE_BINARY_DIR}/doc/changelog
    DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog
    VERBATIM)
  add_custom_target(hrg_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog.gz)
  install(FILES ${CMAKE_BINARY_DIR}/doc/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

# The Python package goes where Debian's python3 finds it in the package
# (/usr/lib/python3/dist-packages); under another prefix, PYTHONPATH names
# <prefix>/lib/python3/dist-packages.
set(HRG_PYTHON_INSTALL_DIR lib/python3/dist-packages)
if(EXISTS ${CMAKE_SOURCE_DIR}/python/hrg)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/python/hrg DESTINATION ${HRG_PYTHON_INSTALL_DIR}
    PATTERN __pycache__ EXCLUDE PATTERN "*.pyc" EXCLUDE)
endif()
