# cmake -DPROGRAM=<file.exe> -DLIMIT=<bytes> [-DTABLE=<file.md>] [-DMANUALS=<pages>] -P DosMemory.cmake
# Reports the size of a DOS program and the memory DOS gives it by its MZ
# header: the PSP, the image in paragraphs and the paragraphs asked for past
# it (the zeroed data and the stack). Fails when that exceeds LIMIT, or
# when the header is no MZ header or claims more image than the file holds.
# With TABLE, also fails unless the document's table row for the program
# gives these figures, and with MANUALS (a list) unless each page states
# the memory, its thousands set off by a comma or a blank: the documents
# cannot drift from the build.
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

# `number` with its thousands set off by commas: 54496 gives 54,496.
function(grouped var number)
  set(text "")
  while(number GREATER_EQUAL 1000)
    math(EXPR rest "${number} % 1000")
    math(EXPR number "${number} / 1000")
    string(LENGTH "${rest}" digits)
    math(EXPR missing "3 - ${digits}")
    string(REPEAT "0" ${missing} zeros)
    set(text ",${zeros}${rest}${text}")
  endwhile()
  set(${var} "${number}${text}" PARENT_SCOPE)
endfunction()
get_filename_component(name ${PROGRAM} NAME)
grouped(size_text ${size})
math(EXPR com_image "${size} - ${header_paras} * 16")
grouped(com_text ${com_image})
grouped(memory_text ${memory})
math(EXPR tenths "(${memory} * 10 + 512) / 1024")
math(EXPR kib "${tenths} / 10")
math(EXPR tenth "${tenths} % 10")
set(row "| ${name} | ${size_text} bytes | ${com_text} bytes | ${memory_text} bytes (${kib}.${tenth} KiB) |")
if(DEFINED TABLE)
  file(STRINGS ${TABLE} rows REGEX "^\\| ${name} \\|")
  if(NOT rows STREQUAL row)
    message(FATAL_ERROR "${TABLE}: the row of ${name} should read\n${row}\nbut reads\n${rows}")
  endif()
endif()
string(REPLACE "," "(,| |\\\\ |\\\\~)" memory_pattern "${memory_text}")
foreach(manual IN LISTS MANUALS)
  file(READ ${manual} page)
  if(NOT page MATCHES "(^|[^0-9,])${memory_pattern}([^0-9,]|$)")
    message(FATAL_ERROR "${manual} does not say that ${name} takes ${memory_text} bytes of memory")
  endif()
endforeach()
if(memory GREATER LIMIT)
  message(FATAL_ERROR "${PROGRAM} takes ${memory} bytes of memory, more than ${LIMIT}")
endif()
