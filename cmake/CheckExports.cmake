# cmake -DLIBRARY=<lib.so> -DMAP=<version script> -DREQUIRED=<list> -P CheckExports.cmake
# Compares the defined dynamic symbols of a shared library with its export list.

cmake_policy(VERSION 3.25)

function(read_names file out)
  file(READ ${file} text)
  # Drop comments, the node name, the keywords and the catch-all pattern.
  string(REGEX REPLACE "#[^\n]*" "" text "${text}")
  string(REGEX REPLACE "[A-Za-z0-9_]+[ \t\r\n]*\\{" "" text "${text}")
  string(REGEX REPLACE "(global|local)[ \t]*:" "" text "${text}")
  string(REGEX REPLACE "[*};]" " " text "${text}")
  string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*" names "${text}")
  list(REMOVE_DUPLICATES names)
  set(${out} ${names} PARENT_SCOPE)
endfunction()

read_names(${MAP} allowed)
read_names(${REQUIRED} required)

execute_process(COMMAND nm -D --defined-only ${LIBRARY}
                OUTPUT_VARIABLE table RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${table}")
set(defined "")
foreach(line IN LISTS lines)
  # "<address> <type> <name>[@@version]"; type A marks the version node itself.
  if(line MATCHES "^[0-9a-fA-F]+ ([A-Za-z]) ([^@ ]+)")
    if(NOT CMAKE_MATCH_1 STREQUAL "A")
      list(APPEND defined ${CMAKE_MATCH_2})
    endif()
  endif()
endforeach()

set(failed FALSE)
foreach(name IN LISTS defined)
  if(NOT name IN_LIST allowed)
    message(SEND_ERROR "exported but not listed: ${name}")
    set(failed TRUE)
  endif()
endforeach()
foreach(name IN LISTS required)
  if(NOT name IN_LIST defined)
    message(SEND_ERROR "listed but not exported: ${name}")
    set(failed TRUE)
  endif()
endforeach()
list(LENGTH defined count)
if(failed)
  message(FATAL_ERROR "export list of ${LIBRARY} does not match")
endif()
message(STATUS "${LIBRARY}: ${count} exports, all listed")
