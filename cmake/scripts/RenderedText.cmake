# What the checks that read a man page as groff renders it for a UTF-8
# terminal (-Tutf8 -P -c) share (included): the byte classes of its text,
# the marks that carry CMake's list characters through a list of lines, and
# the rule by which a paragraph names an exit status.

# grotty -c marks bold as X BS X and italic as _ BS X, for any UTF-8
# character X.
string(ASCII 8 bs)
string(ASCII 128 cont_first)
string(ASCII 191 cont_last)
string(ASCII 255 byte_last)
string(ASCII 208 cyrillic_first)  # lead bytes of U+0400..U+04FF
string(ASCII 211 cyrillic_last)
set(char "[^${cont_first}-${cont_last}${bs}\n][${cont_first}-${cont_last}]*")
# List separators and brackets would split or join the lines of a CMake
# list; they stand for themselves again in what is reported.
string(ASCII 1 semicolon_mark)
string(ASCII 2 open_mark)
string(ASCII 3 close_mark)
string(ASCII 4 backslash_mark)

# The lines of TEXT as a list, each list character put as its mark.
function(to_lines text out)
  string(REPLACE ";" "${semicolon_mark}" text "${text}")
  string(REPLACE "[" "${open_mark}" text "${text}")
  string(REPLACE "]" "${close_mark}" text "${text}")
  string(REPLACE "\\" "${backslash_mark}" text "${text}")
  string(REPLACE "\n" ";" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# TEXT with each mark put back as its character.
function(decode text out)
  string(REPLACE "${semicolon_mark}" ";" text "${text}")
  string(REPLACE "${open_mark}" "[" text "${text}")
  string(REPLACE "${close_mark}" "]" text "${text}")
  string(REPLACE "${backslash_mark}" "\\" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(indent_of line out)
  set(n 0)
  if(line MATCHES "^( +)")
    string(LENGTH "${CMAKE_MATCH_1}" n)
  endif()
  set(${out} ${n} PARENT_SCOPE)
endfunction()

# Appends to the list OUT the statuses that TEXT names, unsorted: single
# digits that stand alone (127, 80386, 0xFF, FFFFh are none). Digits joined
# to others by . : / or - are a date, a time or a version, and a word joined
# to digits by - a name (UTF-8).
function(append_statuses text out)
  set(statuses "${${out}}")
  string(REGEX REPLACE "[0-9]+([.:/-][0-9]+)+" "#" text "${text}")
  string(REGEX REPLACE "[A-Za-z]+-[0-9]+" "#" text "${text}")
  string(REGEX REPLACE "[^0-9A-Za-z${cont_first}-${byte_last}]+" ";" words "${text}")
  foreach(word IN LISTS words)
    if(word MATCHES "^[0-9]$")
      list(APPEND statuses ${word})
    endif()
  endforeach()
  set(${out} "${statuses}" PARENT_SCOPE)
endfunction()
