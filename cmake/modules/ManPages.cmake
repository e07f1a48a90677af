# The man pages: each tool's English page <tool>.1 in its folder, and beside
# it each translation <tool>.<lang>.1, a UTF-8 source. Packaging.cmake
# installs them (share/man/man1/, share/man/<lang>/man1/) and renders them
# as text for the Windows zip (<tool>.txt, <tool>.<lang>.txt).
#
# Their checks, label man, when groff is installed:
#   man.<page>        groff reports nothing on the page, and its .TH line
#                     names this version (CheckManPage.cmake)
#   man.drift.<page>  a translation names the exit statuses and messages of
#                     its English page, in each variant (CheckManTranslation.cmake)
#   man.drift.readme  the READMEs' status and message tables agree with each
#                     other and with the English pages (CheckReadmeTables.cmake)

set(MAN_PAGES romweld/romweld.1 romweld/romweld.ru.1 sumscan/sumscan.1 sumscan/sumscan.ru.1)

# man_page_parts(<page> <name> <language>): romweld/romweld.ru.1 gives
# romweld and ru, romweld/romweld.1 gives romweld and an empty language.
function(man_page_parts page name_var language_var)
  get_filename_component(file ${page} NAME)
  if(NOT file MATCHES "^([^.]+)(\\.([a-z][a-z]))?\\.1$")
    message(FATAL_ERROR "${page}: a man page is <tool>.1 or <tool>.<lang>.1")
  endif()
  set(${name_var} ${CMAKE_MATCH_1} PARENT_SCOPE)
  set(${language_var} "${CMAKE_MATCH_3}" PARENT_SCOPE)
endfunction()

if(BUILD_TESTING)
  find_program(GROFF_PROGRAM groff)
  if(GROFF_PROGRAM)
    foreach(page IN LISTS MAN_PAGES)
      get_filename_component(file ${page} NAME)
      man_page_parts(${page} name language)
      set(utf8_source OFF)
      if(language)
        set(utf8_source ON)
      endif()
      add_test(NAME man.${file}
        COMMAND ${CMAKE_COMMAND} -DGROFF=${GROFF_PROGRAM} -DPAGE=${PROJECT_SOURCE_DIR}/${page}
                -DVERSION=${PROJECT_VERSION} -DUTF8_SOURCE=${utf8_source} -P ${PROJECT_SOURCE_DIR}/cmake/scripts/CheckManPage.cmake)
      set_tests_properties(man.${file} PROPERTIES LABELS man)
      if(language)
        get_filename_component(folder ${page} DIRECTORY)
        add_test(NAME man.drift.${file}
          COMMAND ${CMAKE_COMMAND} -DGROFF=${GROFF_PROGRAM} -DORIGINAL=${PROJECT_SOURCE_DIR}/${folder}/${name}.1
                  -DTRANSLATION=${PROJECT_SOURCE_DIR}/${page} -P ${PROJECT_SOURCE_DIR}/cmake/scripts/CheckManTranslation.cmake)
        set_tests_properties(man.drift.${file} PROPERTIES LABELS man)
      endif()
    endforeach()
    add_test(NAME man.drift.readme
      COMMAND ${CMAKE_COMMAND} -DGROFF=${GROFF_PROGRAM} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
              -DREADMES=README.md,README.ru.md -DTOOLS=romweld,sumscan
              -P ${PROJECT_SOURCE_DIR}/cmake/scripts/CheckReadmeTables.cmake)
    set_tests_properties(man.drift.readme PROPERTIES LABELS man)
  else()
    message(STATUS "groff not found: the man page checks are not registered")
  endif()
endif()
