# Install layout and packages. `cpack` in a build tree makes one package,
# by the kind of tree:
#
#   Linux (default)   romweld_<version>_<arch>.deb, for /usr: bin/romweld,
#                     bin/sumscan, share/man/man1/*.1.gz and the Russian
#                     pages as share/man/ru/man1/*.1.gz,
#                     share/doc/romweld/copyright and changelog.gz
#   linux-static      romweld-<version>-linux-<cpu>.tar.gz: the folder
#                     romweld-<version>-linux-<cpu>/ with bin/ and the man
#                     pages as above, README.md, README.ru.md and LICENSE
#   windows           romweld-<version>-win64.zip: the folder
#                     romweld-<version>-win64/ with romweld.exe, sumscan.exe,
#                     LICENSE.txt and the man pages as text, romweld.txt,
#                     sumscan.txt, romweld.ru.txt and sumscan.ru.txt
#                     (Windows has no man); every text file starts with a
#                     UTF-8 byte order mark
#   dos               romweld-<version>-dos.zip, its files at the top in
#                     8.3 names: ROMWELD.EXE, SUMSCAN.EXE, LICENSE.TXT and
#                     the man pages as text in code page 866 with CR LF,
#                     ROMWELD.TXT and SUMSCAN.TXT in Russian, ROMWELD.ENG
#                     and SUMSCAN.ENG in English, as DOS's TYPE and EDIT
#                     show them
#
# The install tree of a static, Windows or DOS build is the package's
# folder.
# Packages are reproducible: fixed times
# (cmake/templates/CPackProjectConfig.cmake.in), and fixed modes and order
# (cmake/scripts/ReproduciblePackages.cmake). Their contents are checked by
# the tests of cmake/modules/PackageTests.cmake.
#
# Expects MAN_PAGES and man_page_parts() (cmake/modules/ManPages.cmake) and
# the targets romweld, sumscan.

set(CPACK_PACKAGE_NAME romweld)
set(CPACK_PACKAGE_VENDOR "romweld maintainers")
set(CPACK_PACKAGE_CONTACT "romweld maintainers <maintainers@users.noreply.c-seed-4ade8cfd.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "ROM image builder and CRC-16 check tool")
# Lines of at most 80 columns in the Debian control file.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "romweld assembles a flat 64 KiB ROM image from raw binary files placed at\n"
  "the addresses named in romweld.ini. Every byte that no file supplies is\n"
  "0xFF, and an optional hidden area is blanked to 0xFF as well.\n"
  "\n"
  "sumscan prints the CRC-16/XMODEM check word of a file.\n"
  "\n"
  "Their messages are Russian, written in code page 866, and their exit\n"
  "statuses say how far they got.")
set(CPACK_STRIP_FILES ON)

# The newest release of CHANGELOG.md is this version; its date is the time
# of the packages built outside git.
include(${PROJECT_SOURCE_DIR}/cmake/scripts/Changelog.cmake)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS CHANGELOG.md LICENSE)
read_changelog(${PROJECT_SOURCE_DIR}/CHANGELOG.md ${CPACK_PACKAGE_NAME} "${CPACK_PACKAGE_CONTACT}" CHANGELOG)
if(NOT CHANGELOG_VERSION STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "CHANGELOG.md: the newest release is ${CHANGELOG_VERSION}, the project is ${PROJECT_VERSION}")
endif()
find_package(Git QUIET)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake)
configure_file(${PROJECT_SOURCE_DIR}/cmake/templates/CPackProjectConfig.cmake.in ${CPACK_PROJECT_CONFIG_FILE} @ONLY)

# Documents made from the sources at build time.
set(DOC_DIR ${PROJECT_BINARY_DIR}/doc)
file(MAKE_DIRECTORY ${DOC_DIR})
set(docs "")

include(GNUInstallDirs)
if(WIN32)
  find_program(GROFF_PROGRAM groff REQUIRED)
  foreach(page IN LISTS MAN_PAGES)
    man_page_parts(${page} name language)
    if(language)
      set(text ${DOC_DIR}/${name}.${language}.txt)
    else()
      set(text ${DOC_DIR}/${name}.txt)
    endif()
    add_custom_command(OUTPUT ${text}
      COMMAND ${CMAKE_COMMAND} -DGROFF=${GROFF_PROGRAM} -DPAGE=${PROJECT_SOURCE_DIR}/${page}
              -DOUT=${text} -P ${PROJECT_SOURCE_DIR}/cmake/scripts/RenderManPage.cmake
      DEPENDS ${page} cmake/scripts/RenderManPage.cmake cmake/scripts/RunGroff.cmake
      COMMENT "Rendering ${page} as text"
      VERBATIM)
    list(APPEND docs ${text})
  endforeach()
  # CR LF and a byte order mark, as the rendered pages have them (CMake
  # 3.25's NEWLINE_STYLE converts only the end of CONTENT).
  string(ASCII 239 187 191 byte_order_mark)
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
  string(REPLACE "\n" "\r\n" licence "${licence}")
  file(CONFIGURE OUTPUT ${DOC_DIR}/LICENSE.txt CONTENT "@byte_order_mark@@licence@" @ONLY)

  install(TARGETS romweld sumscan RUNTIME DESTINATION .)
  install(FILES ${docs} ${DOC_DIR}/LICENSE.txt DESTINATION .)
elseif(DOS)
  # Names in upper case, as DOS lists them. The users' own language comes
  # first: <TOOL>.TXT is the Russian manual, <TOOL>.ENG the English one.
  find_program(GROFF_PROGRAM groff REQUIRED)
  find_program(ICONV_PROGRAM iconv REQUIRED)
  foreach(page IN LISTS MAN_PAGES)
    man_page_parts(${page} name language)
    string(TOUPPER ${name} base)
    if(language STREQUAL "ru")
      set(text ${DOC_DIR}/${base}.TXT)
    elseif(NOT language)
      set(text ${DOC_DIR}/${base}.ENG)
    else()
      message(FATAL_ERROR "${page}: no DOS name for a manual in ${language}")
    endif()
    add_custom_command(OUTPUT ${text}
      COMMAND ${CMAKE_COMMAND} -DGROFF=${GROFF_PROGRAM} -DPAGE=${PROJECT_SOURCE_DIR}/${page}
              -DOUT=${text} -DSYSTEM=dos -DICONV=${ICONV_PROGRAM} -P ${PROJECT_SOURCE_DIR}/cmake/scripts/RenderManPage.cmake
      DEPENDS ${page} cmake/scripts/RenderManPage.cmake cmake/scripts/RunGroff.cmake
      COMMENT "Rendering ${page} as code page 866 text"
      VERBATIM)
    list(APPEND docs ${text})
  endforeach()
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
  string(REPLACE "\n" "\r\n" licence "${licence}")
  file(CONFIGURE OUTPUT ${DOC_DIR}/LICENSE.TXT CONTENT "@licence@" @ONLY)

  install(PROGRAMS $<TARGET_FILE:romweld> DESTINATION . RENAME ROMWELD.EXE)
  install(PROGRAMS $<TARGET_FILE:sumscan> DESTINATION . RENAME SUMSCAN.EXE)
  install(FILES ${docs} ${DOC_DIR}/LICENSE.TXT DESTINATION .)
else()
  # Compressed as Debian wants them: the best compression, no name, no time.
  find_program(GZIP_PROGRAM gzip REQUIRED)
  install(TARGETS romweld sumscan RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  foreach(page IN LISTS MAN_PAGES)
    man_page_parts(${page} name language)
    set(folder ${DOC_DIR}/man)
    set(destination ${CMAKE_INSTALL_MANDIR}/man1)
    if(language)
      set(folder ${DOC_DIR}/man/${language})
      set(destination ${CMAKE_INSTALL_MANDIR}/${language}/man1)
    endif()
    set(compressed ${folder}/${name}.1.gz)
    file(MAKE_DIRECTORY ${folder})
    add_custom_command(OUTPUT ${compressed}
      COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${page} ${folder}/${name}.1
      COMMAND ${GZIP_PROGRAM} -9nf ${folder}/${name}.1
      DEPENDS ${page}
      COMMENT "Compressing ${page}"
      VERBATIM)
    list(APPEND docs ${compressed})
    install(FILES ${compressed} DESTINATION ${destination})
  endforeach()
  if(STATIC_LINK)
    install(FILES README.md README.ru.md LICENSE DESTINATION .)
  else()
    # A machine-readable copyright file (DEP-5) holding LICENSE, and the
    # changelog in Debian's format.
    file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
    if(NOT licence MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(Permission .*)$")
      message(FATAL_ERROR "LICENSE: no \"Copyright (c) ...\" line followed by the licence text")
    endif()
    set(LICENSE_HOLDERS "${CMAKE_MATCH_1}")
    string(STRIP "${CMAKE_MATCH_2}" LICENSE_TEXT)
    # Each line indented by one blank, an empty line written as " .".
    string(REPLACE "\n\n" "\n.\n" LICENSE_TEXT "${LICENSE_TEXT}")
    string(REPLACE "\n" "\n " LICENSE_TEXT " ${LICENSE_TEXT}")
    configure_file(${PROJECT_SOURCE_DIR}/cmake/templates/debian-copyright.in ${DOC_DIR}/copyright @ONLY)

    add_custom_command(OUTPUT ${DOC_DIR}/changelog.gz
      COMMAND ${CMAKE_COMMAND} -DCHANGELOG=${PROJECT_SOURCE_DIR}/CHANGELOG.md -DPACKAGE=${CPACK_PACKAGE_NAME}
              -DMAINTAINER=${CPACK_PACKAGE_CONTACT} -DGZIP=${GZIP_PROGRAM} -DOUT=${DOC_DIR}/changelog
              -P ${PROJECT_SOURCE_DIR}/cmake/scripts/Changelog.cmake
      DEPENDS CHANGELOG.md cmake/scripts/Changelog.cmake
      COMMENT "Writing the Debian changelog from CHANGELOG.md"
      VERBATIM)
    list(APPEND docs ${DOC_DIR}/changelog.gz)
    install(FILES ${DOC_DIR}/copyright ${DOC_DIR}/changelog.gz
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_PACKAGE_NAME})
  endif()
endif()
add_custom_target(docs ALL DEPENDS ${docs})

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
elseif(DOS)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME dos)
  # No folder around the files: DOS would see its long name as a short one
  # made up from it. The programs are no ELF files for strip.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_STRIP_FILES OFF)
elseif(STATIC_LINK)
  set(CPACK_GENERATOR TGZ)
  string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" CPACK_SYSTEM_NAME)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  # Depends on the C library alone, the one library the programs link, as
  # dpkg-shlibdeps finds it.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/scripts/ReproduciblePackages.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/scripts/ReproduciblePackages.cmake)
include(CPack)

if(BUILD_TESTING)
  include(${PROJECT_SOURCE_DIR}/cmake/modules/PackageTests.cmake)
endif()
