# cmake -DGROFF=<groff> -DPAGE=<page.1> -DOUT=<page.txt> -P RenderManPage.cmake
# Renders a man page as plain UTF-8 text for the Windows zip: its Windows
# variant (-rwindows=1: cmd and PowerShell examples), read through preconv
# (-k) so that a UTF-8 source renders too; no escape sequences, no
# overstriking for bold or underline (grotty -c -b -u), no hyphenation (HY=0:
# words stay whole for searching), CR LF newlines, as Windows editors
# expect, and a byte order mark, without which Notepad before Windows 10
# 1903 reads UTF-8 as the ANSI code page. Anything groff reports fails the
# build.
include(${CMAKE_CURRENT_LIST_DIR}/RunGroff.cmake)
run_groff(text -k -man -Tutf8 -rwindows=1 -rHY=0 -P -c -P -b -P -u ${PAGE})
string(REPLACE "\n" "\r\n" text "${text}")
string(ASCII 239 187 191 byte_order_mark)
file(WRITE ${OUT} "${byte_order_mark}${text}")
