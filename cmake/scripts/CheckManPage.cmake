# cmake -DGROFF=<groff> -DPAGE=<page.1> -DVERSION=<version> [-DUTF8_SOURCE=ON] -P CheckManPage.cmake
# Fails when groff reports anything while formatting the man page, with all
# warnings on. An English page (ASCII) is formatted for the default
# (PostScript) device, for UTF-8 terminals as man uses them, and for plain
# ASCII terminals. A translation (UTF8_SOURCE: UTF-8, read through preconv
# as man-db reads it) only for UTF-8 terminals: its letters have no other
# rendering. Each page also as the Windows and the DOS zip have it
# (-rwindows=1, -rdos=1).
# Fails too when the page's .TH line names another release than VERSION,
# the project's, so that a new release cannot ship the old one's pages.
if(UTF8_SOURCE)
  set(variants "-k -Tutf8" "-k -Tutf8 -rwindows=1" "-k -Tutf8 -rdos=1")
else()
  set(variants "" -Tutf8 -Tascii "-Tutf8 -rwindows=1" "-Tutf8 -rdos=1")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/RunGroff.cmake)
file(STRINGS ${PAGE} title REGEX "^\\.TH ")
if(NOT title MATCHES "\"romweld ([^\"]*)\"")
  message(FATAL_ERROR "${PAGE}: no \"romweld <version>\" in its .TH line: ${title}")
elseif(NOT CMAKE_MATCH_1 STREQUAL VERSION)
  message(FATAL_ERROR "${PAGE}: .TH names romweld ${CMAKE_MATCH_1}, the project is ${VERSION}")
endif()
foreach(variant IN LISTS variants)
  separate_arguments(options UNIX_COMMAND "${variant}")
  run_groff(output ${options} -man -ww -z ${PAGE})
endforeach()
