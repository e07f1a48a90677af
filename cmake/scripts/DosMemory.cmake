# cmake -DPROGRAM=<file.exe> -DLIMIT=<bytes> -P DosMemory.cmake
# Reports the size of a DOS program and the memory DOS gives it by its MZ
# header: the PSP, the image in paragraphs and the paragraphs asked for past
# it (the zeroed data and the stack). Fails when that exceeds LIMIT, or
# when the header is no MZ header or claims more image than the file holds.
file(SIZE ${PROGRAM} size)
file(READ ${PROGRAM} header LIMIT 28 HEX)
string(LENGTH "${header}" digits)
if(digits LESS 28 OR NOT header MATCHES "^4d5a")
  message(FATAL_ERROR "${PROGRAM}: no MZ header")
endif()
# The little-endian word at byte `offset` of the header.
function(header_word var offset)
  math(EXPR at "${offset} * 2")
  string(SUBSTRING "${header}" ${at} 2 low)
  math(EXPR at "${at} + 2")
  string(SUBSTRING "${header}" ${at} 2 high)
  math(EXPR word "0x${high}${low}")
  set(${var} ${word} PARENT_SCOPE)
endfunction()
header_word(last_page 2)     # bytes in the last 512-byte page, 0 for a full one
header_word(pages 4)         # pages of the file that DOS loads, header included
header_word(header_paras 8)  # the header, in paragraphs
header_word(extra_paras 10)  # paragraphs the program needs past its image
if(last_page EQUAL 0)
  set(last_page 512)
endif()
math(EXPR loaded "(${pages} - 1) * 512 + ${last_page}")
if(pages EQUAL 0 OR loaded GREATER size)
  message(FATAL_ERROR "${PROGRAM}: the header says ${loaded} bytes, the file has ${size}")
endif()
math(EXPR image "${loaded} - ${header_paras} * 16")
math(EXPR memory "256 + (${image} + 15) / 16 * 16 + ${extra_paras} * 16")
message(STATUS "${PROGRAM}: ${size} bytes, ${memory} bytes of memory")
if(memory GREATER LIMIT)
  message(FATAL_ERROR "${PROGRAM} takes ${memory} bytes of memory, more than ${LIMIT}")
endif()
