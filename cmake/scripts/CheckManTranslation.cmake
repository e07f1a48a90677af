# cmake -DGROFF=<groff> -DORIGINAL=<tool.1> -DTRANSLATION=<tool.LANG.1> -P CheckManTranslation.cmake
# Fails when a translated man page and its English original state different
# facts. The facts are read from both pages as groff renders them for a
# UTF-8 terminal, never from their sources (the English source writes the
# Russian messages as glyph escapes):
# - sections: both pages have as many, so that they pair by position (the
#   translation keeps the original's order);
# - exit statuses: the tags of EXIT STATUS and of the section paired with it,
#   and for each tag, the other statuses its paragraph names;
# - messages: each line of DIAGNOSTICS that shows Cyrillic (the messages are
#   Russian in every language) is a line of the paired section too, and each
#   bold tag there is one of the original's messages;
# - for each message, the exit statuses its paragraph names.
# A paragraph names a status by a single digit that stands alone; 127,
# 80386, 0xFF, FFFFh or 1.12.2026 are no statuses.
# Placeholders are italic and compare as one mark, whatever their words.
# Each fact is compared in every variant of the pages (-rwindows=1 and
# -rdos=1 besides the default), as the zips carry them.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/RunGroff.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/RenderedText.cmake)

set(placeholder "<...>")

# The plain text of a rendered line: formatting gone, each italic run one
# placeholder, blanks collapsed, no indentation.
function(plain line out)
  string(REGEX REPLACE "(_${bs}${char})+" "${placeholder}" line "${line}")
  string(REGEX REPLACE "(${char})${bs}${char}" "\\1" line "${line}")
  string(REGEX REPLACE "  +" " " line "${line}")
  string(STRIP "${line}" line)
  set(${out} "${line}" PARENT_SCOPE)
endfunction()

# Renders PAGE with the groff options of a variant (VARIANT, a list) and
# sets, with prefix P: P_SECTIONS (names in order), and for the section at
# index i, P_LINES_<i> (its rendered lines, encoded).
function(read_page page prefix variant)
  run_groff(text ${variant} -k -man -Tutf8 -P -c -rLL=200n -rHY=0 ${page})
  to_lines("${text}" lines)
  set(sections "")
  set(index -1)
  foreach(line IN LISTS lines)
    # A section heading is bold from the first column; the page's header and
    # footer lines are not bold.
    if(line MATCHES "^${char}${bs}")
      plain("${line}" name)
      list(APPEND sections "${name}")
      math(EXPR index "${index} + 1")
      set(lines_${index} "")
    elseif(index GREATER -1)
      list(APPEND lines_${index} "${line}")
    endif()
  endforeach()
  set(${prefix}_SECTIONS "${sections}" PARENT_SCOPE)
  foreach(i RANGE ${index})
    set(${prefix}_LINES_${i} "${lines_${i}}" PARENT_SCOPE)
  endforeach()
endfunction()

# Sets P_TAGS (the tags of a section's tagged paragraphs that are numbers,
# in order) and, for tag T, P_NAMED_<T> (the other statuses its paragraph
# names, sorted). A paragraph's own status is left out: one language may
# repeat it ("Код 0 и после справки") where the other does not.
function(read_statuses lines prefix)
  set(tags "")
  set(current "")
  foreach(line IN LISTS lines)
    plain("${line}" text)
    indent_of("${line}" indent)
    if(indent EQUAL 7 AND text MATCHES "^([0-9]+)( |$)")
      set(current ${CMAKE_MATCH_1})
      list(APPEND tags ${current})
      set(named_${current} "")
      string(REGEX REPLACE "^[0-9]+ ?" "" text "${text}")
    elseif(NOT text STREQUAL "" AND indent LESS 14)
      set(current "")
    endif()
    if(NOT current STREQUAL "")
      append_statuses("${text}" named_${current})
    endif()
  endforeach()
  set(${prefix}_TAGS "${tags}" PARENT_SCOPE)
  foreach(tag IN LISTS tags)
    list(REMOVE_ITEM named_${tag} ${tag})
    list(REMOVE_DUPLICATES named_${tag})
    list(SORT named_${tag})
    set(${prefix}_NAMED_${tag} "${named_${tag}}" PARENT_SCOPE)
  endforeach()
endfunction()

# Sets P_CYRILLIC (the plain lines that show Cyrillic), P_MESSAGES (the bold
# tags) and, for message i, P_STATUSES_<i> (the statuses its paragraph
# names, sorted).
function(read_messages lines prefix)
  set(cyrillic "")
  set(messages "")
  set(count 0)
  set(in_message FALSE)
  foreach(line IN LISTS lines)
    plain("${line}" text)
    indent_of("${line}" indent)
    if(text MATCHES "[${cyrillic_first}-${cyrillic_last}]")
      list(APPEND cyrillic "${text}")
    endif()
    if(indent EQUAL 7 AND line MATCHES "^ *${char}${bs}" AND NOT line MATCHES "^ *_${bs}")
      list(APPEND messages "${text}")
      set(statuses_${count} "")
      set(current ${count})
      math(EXPR count "${count} + 1")
      set(in_message TRUE)
    elseif(in_message AND NOT text STREQUAL "" AND indent LESS 14)
      set(in_message FALSE)
    elseif(in_message)
      append_statuses("${text}" statuses_${current})
    endif()
  endforeach()
  set(${prefix}_CYRILLIC "${cyrillic}" PARENT_SCOPE)
  set(${prefix}_MESSAGES "${messages}" PARENT_SCOPE)
  if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
      list(REMOVE_DUPLICATES statuses_${i})
      list(SORT statuses_${i})
      set(${prefix}_STATUSES_${i} "${statuses_${i}}" PARENT_SCOPE)
    endforeach()
  endif()
endfunction()

get_filename_component(original_name ${ORIGINAL} NAME)
get_filename_component(translation_name ${TRANSLATION} NAME)
set(all_problems "")
# The default variant, then those of the Windows and the DOS zip.
foreach(system unix windows dos)
  set(variant "")
  set(variant_note "")
  if(NOT system STREQUAL "unix")
    set(variant -r${system}=1)
    set(variant_note " (-r${system}=1)")
  endif()
  read_page(${ORIGINAL} EN "${variant}")
  read_page(${TRANSLATION} TR "${variant}")
  set(problems "")

  list(LENGTH EN_SECTIONS en_count)
  list(LENGTH TR_SECTIONS tr_count)
  if(NOT en_count EQUAL tr_count)
    list(JOIN EN_SECTIONS ", " en_names)
    list(JOIN TR_SECTIONS ", " tr_names)
    message(FATAL_ERROR "${translation_name}${variant_note} has ${tr_count} sections and ${original_name}${variant_note} ${en_count}; "
      "they must pair in order:\n  ${original_name}: ${en_names}\n  ${translation_name}: ${tr_names}")
  endif()

  foreach(section "EXIT STATUS" DIAGNOSTICS)
    list(FIND EN_SECTIONS "${section}" index)
    if(index EQUAL -1)
      message(FATAL_ERROR "${original_name}${variant_note} has no ${section} section")
    endif()
    list(GET TR_SECTIONS ${index} paired)
    set(where_en "${original_name}${variant_note} (${section})")
    set(where_tr "${translation_name}${variant_note} (${paired})")

    if(section STREQUAL "EXIT STATUS")
      read_statuses("${EN_LINES_${index}}" EN)
      read_statuses("${TR_LINES_${index}}" TR)
      set(en_tags "${EN_TAGS}")
      set(tr_tags "${TR_TAGS}")
      foreach(tag IN LISTS en_tags)
        if(NOT tag IN_LIST tr_tags)
          list(APPEND problems "exit status ${tag} of ${where_en} is missing from ${where_tr}")
        endif()
      endforeach()
      foreach(tag IN LISTS tr_tags)
        if(NOT tag IN_LIST en_tags)
          list(APPEND problems "exit status ${tag} of ${where_tr} is not in ${where_en}")
        elseif(NOT EN_NAMED_${tag} STREQUAL TR_NAMED_${tag})
          list(JOIN EN_NAMED_${tag} " " en_named)
          list(JOIN TR_NAMED_${tag} " " tr_named)
          list(APPEND problems
            "the paragraph of exit status ${tag} names the statuses {${en_named}} in ${where_en} but {${tr_named}} in ${where_tr}")
        endif()
      endforeach()
      if(en_tags STREQUAL "")
        list(APPEND problems "${where_en} lists no exit status")
      elseif(NOT problems AND NOT en_tags STREQUAL tr_tags)
        list(APPEND problems "${where_tr} lists the exit statuses in another order than ${where_en}")
      endif()
      continue()
    endif()

    read_messages("${EN_LINES_${index}}" EN)
    read_messages("${TR_LINES_${index}}" TR)
    set(tr_plain "")
    foreach(line IN LISTS TR_LINES_${index})
      plain("${line}" text)
      list(APPEND tr_plain "${text}")
    endforeach()
    foreach(text IN LISTS EN_CYRILLIC)
      if(NOT text IN_LIST tr_plain)
        decode("${text}" shown)
        list(APPEND problems "the message text \"${shown}\" of ${where_en} is missing from ${where_tr}")
      endif()
    endforeach()
    if(EN_MESSAGES STREQUAL "")
      list(APPEND problems "${where_en} shows no message")
    endif()
    set(i 0)
    foreach(text IN LISTS TR_MESSAGES)
      decode("${text}" shown)
      list(FIND EN_MESSAGES "${text}" j)
      if(j EQUAL -1)
        list(APPEND problems "the message \"${shown}\" of ${where_tr} is not in ${where_en}")
      elseif(NOT EN_STATUSES_${j} STREQUAL TR_STATUSES_${i})
        list(JOIN EN_STATUSES_${j} " " en_statuses)
        list(JOIN TR_STATUSES_${i} " " tr_statuses)
        list(APPEND problems
          "the message \"${shown}\" names the statuses {${en_statuses}} in ${where_en} but {${tr_statuses}} in ${where_tr}")
      endif()
      math(EXPR i "${i} + 1")
    endforeach()
  endforeach()
  list(APPEND all_problems ${problems})
endforeach()

if(all_problems)
  list(JOIN all_problems "\n  " report)
  message(FATAL_ERROR "${translation_name} and ${original_name} disagree:\n  ${report}")
endif()
