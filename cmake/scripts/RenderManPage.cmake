# cmake -DGROFF=<groff> -DPAGE=<page.1> -DOUT=<page.txt> [-DSYSTEM=dos -DICONV=<iconv>]
#       -P RenderManPage.cmake
# Renders a man page as plain text for a zip, in the page's variant for the
# system: -rwindows=1 (cmd and PowerShell examples) by default, -rdos=1
# (COMMAND.COM's) for SYSTEM=dos. The page is read through preconv (-k), so
# that a UTF-8 source renders too; no escape sequences, no overstriking for
# bold or underline (grotty -c -b -u), no hyphenation (HY=0: words stay whole
# for searching), and CR LF newlines, as DOS and Windows editors expect.
# Anything groff reports fails the build.
# - Windows: UTF-8 with a byte order mark, without which Notepad before
#   Windows 10 1903 reads UTF-8 as the ANSI code page.
# - DOS: code page 866, with no mark, so that TYPE and EDIT show the bytes as
#   they are. The few characters groff writes that the code page lacks
#   become their plain forms below; any other fails the conversion (ICONV)
#   and with it the build.
include(${CMAKE_CURRENT_LIST_DIR}/RunGroff.cmake)
if(SYSTEM STREQUAL "dos")
  run_groff(text -k -man -Tutf8 -rdos=1 -rHY=0 -P -c -P -b -P -u ${PAGE})
  foreach(pair "“=\"" "”=\"" "„=\"" "«=\"" "»=\"" "‘='" "’='" "—=-" "–=-" "−=-" "‐=-" "•=∙" "…=..." "×=x")
    string(FIND "${pair}" "=" at)
    string(SUBSTRING "${pair}" 0 ${at} from)
    math(EXPR at "${at} + 1")
    string(SUBSTRING "${pair}" ${at} -1 to)
    string(REPLACE "${from}" "${to}" text "${text}")
  endforeach()
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${OUT}.utf8 "${text}")
  execute_process(COMMAND ${ICONV} -f UTF-8 -t CP866 ${OUT}.utf8 OUTPUT_FILE ${OUT} ERROR_VARIABLE messages
                  RESULT_VARIABLE status)
  file(REMOVE ${OUT}.utf8)
  if(NOT status EQUAL 0)
    file(REMOVE ${OUT})
    message(FATAL_ERROR "${PAGE}: a character that code page 866 lacks, with no plain form here:\n${messages}")
  endif()
else()
  run_groff(text -k -man -Tutf8 -rwindows=1 -rHY=0 -P -c -P -b -P -u ${PAGE})
  string(REPLACE "\n" "\r\n" text "${text}")
  string(ASCII 239 187 191 byte_order_mark)
  file(WRITE ${OUT} "${byte_order_mark}${text}")
endif()
