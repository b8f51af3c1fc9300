# The man pages hrg(1) and hrg-COMMAND(1), generated at build time from the
# built tool's own help (cmake/man-pages.sh, with help2man): nothing written by
# hand that could drift from the tool. Built where the tool runs on the build
# machine (not in a cross build), help2man is there, and the build is not one
# of the sanitizer builds, which install nothing.
if(CMAKE_CROSSCOMPILING OR NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR HRG_SANITIZE)
  return()
endif()
find_program(HRG_HELP2MAN help2man)
if(NOT HRG_HELP2MAN)
  message(WARNING "help2man not found: no man pages (scripts/install-deps.sh installs it)")
  return()
endif()

set(HRG_MAN_DIR ${CMAKE_BINARY_DIR}/man)
set(HRG_MAN_STAMP ${HRG_MAN_DIR}/pages.stamp)
add_custom_command(OUTPUT ${HRG_MAN_STAMP}
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/man-pages.sh $<TARGET_FILE:hrg_cli> ${PROJECT_VERSION} ${HRG_MAN_DIR}/man1
  COMMAND ${CMAKE_COMMAND} -E touch ${HRG_MAN_STAMP}
  DEPENDS hrg_cli ${CMAKE_CURRENT_LIST_DIR}/man-pages.sh
  COMMENT "Writing the man pages from hrg --help"
  VERBATIM)
add_custom_target(hrg_man_pages ALL DEPENDS ${HRG_MAN_STAMP})
install(DIRECTORY ${HRG_MAN_DIR}/man1 DESTINATION ${CMAKE_INSTALL_MANDIR} FILES_MATCHING PATTERN "*.1.gz")
set(HRG_MAN_PAGES ON)
