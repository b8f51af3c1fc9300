# `hrg serve`: the HTTP service and its page (tools/serve/), built on
# cpp-httplib (libcpp-httplib-dev), with its tests (tests/serve/) and its
# load bench (bench/serve/). Not in a Windows build, which has no
# cpp-httplib package.
if(NOT TARGET hrg_cli OR WIN32)
  return()
endif()
find_package(PkgConfig REQUIRED)
# Debian builds the library with these features: the flags of its .pc file
# must be used, since they change the layout of its classes.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)

# The page, the OpenAPI description and the examples, built into the tool.
set(HRG_SERVE_DIR ${CMAKE_SOURCE_DIR}/tools/serve)
set(HRG_EMBEDDED_FILES
  page/index.html=${HRG_SERVE_DIR}/page/index.html
  page/page.css=${HRG_SERVE_DIR}/page/page.css
  page/page.js=${HRG_SERVE_DIR}/page/page.js
  openapi.json=${HRG_SERVE_DIR}/openapi.json)
foreach(mode apc nac em acc ncc pcc nrd)
  list(APPEND HRG_EMBEDDED_FILES examples/${mode}.jsonl=${CMAKE_SOURCE_DIR}/examples/${mode}.jsonl)
endforeach()
set(HRG_EMBEDDED_SOURCES "")
foreach(entry ${HRG_EMBEDDED_FILES})
  string(REGEX REPLACE "^[^=]*=" "" path "${entry}")
  list(APPEND HRG_EMBEDDED_SOURCES ${path})
endforeach()
set(HRG_EMBEDDED_CPP ${CMAKE_BINARY_DIR}/serve/embedded.cpp)
add_custom_command(
  OUTPUT ${HRG_EMBEDDED_CPP}
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${HRG_EMBEDDED_CPP} "-DFILES=${HRG_EMBEDDED_FILES}"
          -P ${CMAKE_SOURCE_DIR}/cmake/EmbedFiles.cmake
  DEPENDS ${HRG_EMBEDDED_SOURCES} ${CMAKE_SOURCE_DIR}/cmake/EmbedFiles.cmake
  COMMENT "Embedding the page, the OpenAPI description and the examples"
  VERBATIM)

file(GLOB HRG_SERVE_SOURCES CONFIGURE_DEPENDS ${HRG_SERVE_DIR}/*.cpp)
target_sources(hrg_cli PRIVATE ${HRG_SERVE_SOURCES} ${HRG_EMBEDDED_CPP})
target_include_directories(hrg_cli PRIVATE ${CMAKE_SOURCE_DIR}/tools)
target_compile_definitions(hrg_cli PRIVATE HRG_WITH_SERVE)
target_link_libraries(hrg_cli PRIVATE PkgConfig::HTTPLIB)

# The tests: test_serve drives a real server (and the plug-in through dlopen);
# the page is tested in headless Chromium with playwright-core from npm.
if(TARGET test_serve)
  target_sources(test_serve PRIVATE ${CMAKE_SOURCE_DIR}/tests/cli/clirun.cpp
                                    ${CMAKE_SOURCE_DIR}/tests/e2e/chost.c
                                    ${HRG_SERVE_DIR}/serveoptions.cpp
                                    ${CMAKE_SOURCE_DIR}/tools/parallel.cpp)
  target_include_directories(test_serve PRIVATE ${CMAKE_SOURCE_DIR}/tools)
  target_link_libraries(test_serve PRIVATE PkgConfig::HTTPLIB)
  target_compile_definitions(test_serve PRIVATE HRG_SERVE_ARTIFACTS="${CMAKE_BINARY_DIR}/serve")
endif()

# The page in headless Chromium: playwright-core is installed from the lock
# file into the build tree first (npm ci), then the test drives the page of
# a real server; its screenshots stay in serve/artifacts/.
set(HRG_PLAYWRIGHT_DIR ${CMAKE_BINARY_DIR}/serve/playwright)
add_test(NAME ServePageSetup
         COMMAND bash ${CMAKE_SOURCE_DIR}/tests/serve/browser/setup.sh ${HRG_PLAYWRIGHT_DIR})
set_tests_properties(ServePageSetup PROPERTIES FIXTURES_SETUP ServePage TIMEOUT 300)
add_test(NAME ServePage COMMAND node ${CMAKE_SOURCE_DIR}/tests/serve/browser/page_test.mjs)
set_tests_properties(ServePage PROPERTIES
  FIXTURES_REQUIRED ServePage
  TIMEOUT 240
  ENVIRONMENT "HRG_CLI_PATH=$<TARGET_FILE:hrg_cli>;HRG_SOURCE_DIR=${CMAKE_SOURCE_DIR};HRG_PLAYWRIGHT_DIR=${HRG_PLAYWRIGHT_DIR};HRG_ARTIFACTS=${CMAKE_BINARY_DIR}/serve/artifacts")

# The load bench (make bench-serve): wrk against a real server next to
# CS_Process in process, on the tables of hrg_bench. It starts the server
# with the tests' helper.
if(HRG_BUILD_BENCH)
  add_executable(hrg_serve_bench
    ${CMAKE_SOURCE_DIR}/bench/serve/serve_bench.cpp
    ${CMAKE_SOURCE_DIR}/bench/nationaldata.cpp
    ${CMAKE_SOURCE_DIR}/bench/requests.cpp
    ${CMAKE_SOURCE_DIR}/src/plugin/exports.cpp
    ${CMAKE_SOURCE_DIR}/tests/serve/servehost.cpp
    ${CMAKE_SOURCE_DIR}/tests/cli/clirun.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/files.cpp)
  target_include_directories(hrg_serve_bench PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(hrg_serve_bench PRIVATE hrg_core PkgConfig::HTTPLIB Threads::Threads)
  target_compile_definitions(hrg_serve_bench PRIVATE HRG_CLI_PATH="$<TARGET_FILE:hrg_cli>"
                                                     HRG_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_dependencies(hrg_serve_bench hrg_cli)
endif()
