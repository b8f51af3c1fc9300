# The version numbers the code reports come from the project's version and
# HRG_INTERFACE_VERSION (both set at the top of CMakeLists.txt), through the
# generated header hrg_version.h, which every target can include.
configure_file(${CMAKE_CURRENT_LIST_DIR}/hrg_version.h.in ${CMAKE_BINARY_DIR}/generated/hrg_version.h
               @ONLY)
include_directories(${CMAKE_BINARY_DIR}/generated)
