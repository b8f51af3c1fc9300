# Checks that every item name of src/ is spelled once: records/itemnames.h
# defines each kItem constant, with a name no other constant there has, and
# no other file defines one. Run as
#   cmake -DSOURCE_DIR=<src> -P item_names.cmake
cmake_policy(SET CMP0007 NEW)
set(header ${SOURCE_DIR}/records/itemnames.h)
set(faults "")

file(STRINGS ${header} definitions REGEX "constexpr .* kItem[A-Za-z0-9]* = ")
set(names "")
foreach(line ${definitions})
  if(NOT line MATCHES "inline constexpr std::string_view (kItem[A-Za-z0-9]*) = \"([^\"]*)\";")
    list(APPEND faults "records/itemnames.h: not a plain name: ${line}")
    continue()
  endif()
  set(constant ${CMAKE_MATCH_1})
  set(name ${CMAKE_MATCH_2})
  list(FIND names "${name}" seen)
  if(NOT seen EQUAL -1)
    list(APPEND faults "records/itemnames.h: \"${name}\" is defined twice")
  endif()
  list(APPEND names "${name}")
endforeach()

file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
list(REMOVE_ITEM files records/itemnames.h)
foreach(file ${files})
  file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "constexpr [^=]*kItem[A-Za-z0-9]* *=")
  foreach(line ${lines})
    list(APPEND faults "${file} defines an item name outside records/itemnames.h: ${line}")
  endforeach()
endforeach()

list(LENGTH names count)
if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Item names: ${count} in records/itemnames.h; faults:\n  ${text}")
endif()
message(STATUS "Item names: ${count}, each defined once, all in records/itemnames.h")
