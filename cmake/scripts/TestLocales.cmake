# The locales the end-to-end cases run under, read from the harness that
# runs them (tooltest::kTestLocales in testsupport/tool_run.h,
# tooltest::kTerminalLocales in testsupport/terminal_text.h), so that the
# list lives there alone.
#
# Included: test_locales(<var> [TERMINAL]) sets <var> to every such locale,
# or only the terminal cases' with TERMINAL.
#
# cmake [-DREQUIRED=ON] [-DLOCALEDEF=<localedef> -DGENERATE=ON] -P TestLocales.cmake
# The setup test of the cases (fixture test_locales): says which of them
# the host lacks, as `locale -a` lists them; that is a skip that names them
# (the cases under them skip too), or with REQUIRED a failure. GENERATE, as
# root, first compiles what is missing from the sources of Debian's locales
# package, and fails where it cannot.
cmake_minimum_required(VERSION 3.25)

set(TEST_LOCALES_HARNESS ${CMAKE_CURRENT_LIST_DIR}/../../testsupport)

function(test_locales var)
  cmake_parse_arguments(PARSE_ARGV 1 arg "TERMINAL" "" "")
  file(READ ${TEST_LOCALES_HARNESS}/terminal_text.h terminal)
  if(NOT terminal MATCHES "kTerminalLocales\\[\\] = {([^;]*)};")
    message(FATAL_ERROR "testsupport/terminal_text.h: no kTerminalLocales[] = {...};")
  endif()
  string(REGEX MATCHALL "{\"[^\"]+\"" names "${CMAKE_MATCH_1}")
  if(NOT arg_TERMINAL)
    file(READ ${TEST_LOCALES_HARNESS}/tool_run.h run)
    if(NOT run MATCHES "kTestLocales\\[\\] = {([^;]*)};")
      message(FATAL_ERROR "testsupport/tool_run.h: no kTestLocales[] = {...};")
    endif()
    string(REGEX MATCHALL "\"[^\"]+\"" file_name_locales "${CMAKE_MATCH_1}")
    list(PREPEND names ${file_name_locales})
  endif()
  list(TRANSFORM names REPLACE "[{\"]" "")
  list(REMOVE_DUPLICATES names)
  set(${var} ${names} PARENT_SCOPE)
endfunction()

if(NOT CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  return()
endif()

# As glibc names a locale's character set in `locale -a`: ru_RU.KOI8-R is
# ru_RU.koi8r.
function(listed_name var locale)
  if(locale MATCHES "^([^.]*)\\.(.*)$")
    set(language ${CMAKE_MATCH_1})
    string(TOLOWER "${CMAKE_MATCH_2}" charmap)
    string(REGEX REPLACE "[^a-z0-9]" "" charmap "${charmap}")
    set(locale "${language}.${charmap}")
  endif()
  set(${var} ${locale} PARENT_SCOPE)
endfunction()

function(missing_locales var)
  execute_process(COMMAND locale -a OUTPUT_VARIABLE listed RESULT_VARIABLE status ERROR_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "locale -a failed (${status})")
  endif()
  string(REPLACE "\n" ";" listed "${listed}")
  set(missing "")
  test_locales(locales)
  foreach(locale IN LISTS locales)
    listed_name(name ${locale})
    if(NOT name IN_LIST listed)
      list(APPEND missing ${locale})
    endif()
  endforeach()
  set(${var} ${missing} PARENT_SCOPE)
endfunction()

missing_locales(missing)
if(missing AND GENERATE)
  execute_process(COMMAND id -u OUTPUT_VARIABLE user OUTPUT_STRIP_TRAILING_WHITESPACE)
  foreach(locale IN LISTS missing)
    string(REGEX REPLACE "\\..*" "" source ${locale})
    string(REGEX REPLACE "^[^.]*\\." "" charmap ${locale})
    if(NOT user STREQUAL "0" OR NOT LOCALEDEF OR NOT EXISTS /usr/share/i18n/locales/${source})
      continue()
    endif()
    message(STATUS "localedef -i ${source} -c -f ${charmap} ${locale}")
    # -c: the sources' warnings (none of them about these locales' text) do
    # not stop it; the listing below is what counts.
    execute_process(COMMAND ${LOCALEDEF} -i ${source} -c -f ${charmap} ${locale} RESULT_VARIABLE status)
    if(NOT status EQUAL 0 AND NOT status EQUAL 1)
      message(FATAL_ERROR "localedef ${locale} failed (${status})")
    endif()
  endforeach()
  missing_locales(missing)
endif()
test_locales(locales)
if(missing)
  string(JOIN " " missing ${missing})
  set(reason "the host lacks the locales ${missing}")
  if(GENERATE)
    message(FATAL_ERROR "${reason}, and localedef did not make them (it needs root and Debian's locales package)")
  elseif(REQUIRED)
    message(FATAL_ERROR "${reason} (REQUIRE_TEST_LOCALES); as root, with Debian's locales package: "
                        "cmake -DLOCALEDEF=localedef -DGENERATE=ON -P ${CMAKE_CURRENT_LIST_FILE}")
  endif()
  message("Skipped: ${reason}; the cases under them skip. As root, with Debian's locales package: "
          "cmake -DLOCALEDEF=localedef -DGENERATE=ON -P ${CMAKE_CURRENT_LIST_FILE}")
else()
  message(STATUS "the host has the locales of the cases: ${locales}")
endif()
