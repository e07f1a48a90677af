# Included by the man page scripts (-P).
# run_groff(<output variable> <argument>...): runs GROFF with the arguments
# and fails on a status other than 0 or on anything groff reports, for a man
# page is to format without a single warning.
function(run_groff out)
  execute_process(
    COMMAND ${GROFF} ${ARGN}
    OUTPUT_VARIABLE text
    ERROR_VARIABLE messages
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT messages STREQUAL "")
    list(JOIN ARGN " " arguments)
    message(FATAL_ERROR "groff ${arguments} (status ${status}):\n${messages}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
