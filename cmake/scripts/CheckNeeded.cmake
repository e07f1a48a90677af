# cmake -DREADELF=<readelf> -DPROGRAM=<file> -DEXPECTED=<lib;...> -P CheckNeeded.cmake
# cmake -DREADELF=<readelf> -DPROGRAM=<file> -DSTATIC=ON -P CheckNeeded.cmake
# Fails unless the program's NEEDED entries are exactly EXPECTED (in any
# order): a start that loads more libraries costs every run, and a static
# build (EXPECTED empty) must have none at all. STATIC: no dynamic section
# at all, so no loader and no shared library, as the portable tarball needs.
execute_process(COMMAND ${READELF} -d ${PROGRAM} RESULT_VARIABLE status OUTPUT_VARIABLE dynamic ERROR_VARIABLE messages)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${READELF} -d ${PROGRAM} (status ${status}):\n${messages}")
endif()
if(STATIC)
  if(NOT dynamic MATCHES "There is no dynamic section")
    message(FATAL_ERROR "${PROGRAM} is not linked statically:\n${dynamic}")
  endif()
  message(STATUS "${PROGRAM}: no dynamic section")
  return()
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[([^]\n]*)\\]" lines "${dynamic}")
set(needed "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE ".*\\[([^]]*)\\]" "\\1" library "${line}")
  list(APPEND needed ${library})
endforeach()
# The dynamic loader is in every such process anyway. On aarch64 and armhf
# the program names it too, for the stack protector's guard, which glibc
# keeps there.
execute_process(COMMAND ${READELF} -l ${PROGRAM} OUTPUT_VARIABLE segments)
if(segments MATCHES "program interpreter: [^]\n]*/([^]/\n]+)\\]")
  list(REMOVE_ITEM needed ${CMAKE_MATCH_1})
endif()
list(SORT needed)
set(expected ${EXPECTED})
list(SORT expected)
if(NOT "${needed}" STREQUAL "${expected}")
  message(FATAL_ERROR "${PROGRAM} needs [${needed}], expected [${expected}]")
endif()
message(STATUS "${PROGRAM} needs [${needed}]")
