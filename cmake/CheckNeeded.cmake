# cmake -DREADELF=<readelf> -DPROGRAM=<file> -DEXPECTED=<lib;...> -P CheckNeeded.cmake
# Fails unless the program's NEEDED entries are exactly EXPECTED (in any
# order): a start that loads more libraries costs every run, and a static
# build (EXPECTED empty) must have none at all.
execute_process(COMMAND ${READELF} -d ${PROGRAM} RESULT_VARIABLE status OUTPUT_VARIABLE dynamic ERROR_VARIABLE messages)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${READELF} -d ${PROGRAM} (status ${status}):\n${messages}")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[([^]\n]*)\\]" lines "${dynamic}")
set(needed "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE ".*\\[([^]]*)\\]" "\\1" library "${line}")
  list(APPEND needed ${library})
endforeach()
list(SORT needed)
set(expected ${EXPECTED})
list(SORT expected)
if(NOT "${needed}" STREQUAL "${expected}")
  message(FATAL_ERROR "${PROGRAM} needs [${needed}], expected [${expected}]")
endif()
message(STATUS "${PROGRAM} needs [${needed}]")
