# cmake -DGROFF=<groff> -DPAGE=<page.1> -P CheckManPage.cmake
# Fails when groff reports anything while formatting the man page, with all
# warnings on, for the default (PostScript) device, for UTF-8 terminals as
# man uses them, and for plain ASCII terminals.
foreach(device "" -Tutf8 -Tascii)
  execute_process(
    COMMAND ${GROFF} ${device} -man -ww -z ${PAGE}
    RESULT_VARIABLE status
    ERROR_VARIABLE messages)
  if(NOT status EQUAL 0 OR NOT messages STREQUAL "")
    message(FATAL_ERROR "groff ${device} -man -ww -z ${PAGE} (status ${status}):\n${messages}")
  endif()
endforeach()
