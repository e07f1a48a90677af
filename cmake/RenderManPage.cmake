# cmake -DGROFF=<groff> -DPAGE=<page.1> -DOUT=<page.txt> -P RenderManPage.cmake
# Renders a man page as plain UTF-8 text for systems without man: no escape
# sequences, no overstriking for bold or underline (grotty -c -b -u), no
# hyphenation (HY=0: words stay whole for searching), and CR LF newlines, as
# Windows editors expect. Anything groff reports fails the build.
execute_process(
  COMMAND ${GROFF} -man -Tutf8 -rHY=0 -P -c -P -b -P -u ${PAGE}
  OUTPUT_VARIABLE text
  ERROR_VARIABLE messages
  RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT messages STREQUAL "")
  message(FATAL_ERROR "groff -man -Tutf8 ${PAGE} (status ${status}):\n${messages}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT} "${text}")
