# The Windows build: hrg.dll and hrg.exe cross-built with MinGW-w64
# (cmake/mingw-w64-x86_64.cmake), their tests run under Wine. Included right
# after project(); does nothing for other targets.
if(NOT MINGW)
  return()
endif()

# RapidJSON, Boost and CLI11 are header-only for what we use. The cross
# compiler sees only their own trees, through a folder of links made here:
# the host's /usr/include as a whole holds glibc's headers, which would hide
# MinGW's.
set(HRG_HOST_INCLUDE_DIR /usr/include CACHE PATH "Where the header-only libraries are installed")
set(HRG_HEADER_ONLY_DIR ${CMAKE_BINARY_DIR}/header-only)
file(MAKE_DIRECTORY ${HRG_HEADER_ONLY_DIR})
foreach(tree boost rapidjson CLI)
  if(NOT IS_DIRECTORY ${HRG_HOST_INCLUDE_DIR}/${tree})
    message(FATAL_ERROR "${HRG_HOST_INCLUDE_DIR}/${tree} not found: run scripts/install-deps.sh")
  endif()
  file(CREATE_LINK ${HRG_HOST_INCLUDE_DIR}/${tree} ${HRG_HEADER_ONLY_DIR}/${tree} SYMBOLIC)
endforeach()
include_directories(SYSTEM ${HRG_HEADER_ONLY_DIR})

# find_package(Boost) and find_package(RapidJSON) then find the same folder.
set(Boost_NO_BOOST_CMAKE ON)
set(Boost_INCLUDE_DIR ${HRG_HEADER_ONLY_DIR} CACHE PATH "Boost's headers for the cross build" FORCE)
file(WRITE ${CMAKE_BINARY_DIR}/cmake/RapidJSON/RapidJSONConfig.cmake
     "set(RAPIDJSON_INCLUDE_DIRS \"${HRG_HEADER_ONLY_DIR}\")\n")
set(RapidJSON_DIR ${CMAKE_BINARY_DIR}/cmake/RapidJSON CACHE PATH "" FORCE)

# <windows.h> would define min and max as macros, breaking std::min and
# std::max in the tests that include it.
add_compile_definitions(NOMINMAX)

# The C and C++ runtimes and winpthreads are linked in: the DLL and the tool
# need nothing but Windows' own DLLs.
add_link_options(-static)

# Windows programs of the build (the sample data packer, the tests) run
# under Wine, in a prefix inside the build folder.
set(HRG_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/wine.sh ${HRG_WINEPREFIX} run)

# GoogleTest from Debian's sources, built with the cross compiler.
set(HRG_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest's sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
add_subdirectory(${HRG_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

# Tests that need a POSIX shell or POSIX tools are Linux-only: the command
# line's (their runner is /bin/sh) and the export list read with nm, which
# the Windows export table test below replaces.
file(GLOB HRG_TESTS_EXCLUDED ${CMAKE_SOURCE_DIR}/tests/cli/*)
list(APPEND HRG_TESTS_EXCLUDED ${CMAKE_SOURCE_DIR}/tests/e2e/exports_test.cpp)
# Wine runs the sixteen threads of the concurrency test slowly on many cores
# (43 s for the full count on fifteen): a fifth of its iterations still has
# every thread overlap the others many times.
set(HRG_WINE_CONCURRENCY_ITERATIONS 2000 CACHE STRING "Iterations of the concurrency test under Wine")
set(HRG_TEST_PROPERTIES ENVIRONMENT HRG_CONCURRENCY_ITERATIONS=${HRG_WINE_CONCURRENCY_ITERATIONS})

# Once every target exists: the library's file name and exports, the
# Windows-only tests.
function(hrg_windows_finish)
  # hrg.dll, with its import library libhrg.dll.a; the tool's own import
  # library (it exports the same functions) must not take that name.
  set_target_properties(hrg PROPERTIES PREFIX "")
  target_sources(hrg PRIVATE ${CMAKE_SOURCE_DIR}/src/plugin/hrg.def)
  if(TARGET hrg_cli)
    set_target_properties(hrg_cli PROPERTIES IMPORT_SUFFIX ".exe.a")
  endif()

  set(windows_tests ${CMAKE_SOURCE_DIR}/tests/windows)
  # Wine shows the host's root as drive Z:; the host is given Windows paths.
  set(refdata "Z:${CMAKE_BINARY_DIR}/data/sample/")
  string(REPLACE "/" "\\" refdata "${refdata}")
  add_test(NAME Windows.ExportTable
           COMMAND ${windows_tests}/check_exports.sh ${CMAKE_OBJDUMP}
                   ${CMAKE_SOURCE_DIR}/tests/e2e/expected_exports.txt
                   $<TARGET_FILE:hrg> $<TARGET_FILE:hrg_cli> $<TARGET_FILE:test_e2e>)

  add_executable(test_windows_examplehost ${windows_tests}/examplehost.c
                                          ${CMAKE_SOURCE_DIR}/tests/e2e/chost.c)
  target_include_directories(test_windows_examplehost PRIVATE ${CMAKE_SOURCE_DIR}/include
                                                              ${CMAKE_SOURCE_DIR}/tests)
  add_dependencies(test_windows_examplehost hrg sample_data)
  add_test(NAME Windows.CHostGroupsEveryExample
           COMMAND test_windows_examplehost Z:$<TARGET_FILE:hrg> ${refdata}
                   Z:${CMAKE_SOURCE_DIR}/examples/)

  add_executable(test_windows_importhost ${windows_tests}/importhost.cpp)
  target_link_libraries(test_windows_importhost PRIVATE hrg)
  target_include_directories(test_windows_importhost PRIVATE ${CMAKE_SOURCE_DIR}/include)
  add_dependencies(test_windows_importhost sample_data)
  add_test(NAME Windows.CppHostLinksTheImportLibrary
           COMMAND test_windows_importhost ${refdata} Z:${CMAKE_SOURCE_DIR}/examples/)

  add_test(NAME Windows.ToolGroupsEveryExample
           COMMAND ${windows_tests}/tool_examples.sh ${HRG_WINEPREFIX} $<TARGET_FILE:hrg_cli>
                   ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
  set_tests_properties(Windows.ExportTable Windows.CHostGroupsEveryExample
                       Windows.CppHostLinksTheImportLibrary Windows.ToolGroupsEveryExample
                       PROPERTIES TIMEOUT 300)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL hrg_windows_finish)
