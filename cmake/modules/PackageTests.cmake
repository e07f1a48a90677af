# The tests of what the packages hold, label packaging (included by
# Packaging.cmake in a Linux build with tests). Each packaging.* test makes
# its package or install tree in a scratch folder under packaging-test/ and
# compares the listing with the one written here
# (cmake/scripts/CheckPackage.cmake):
#   packaging.install  cmake --install of this tree
#   packaging.deb      this tree's .deb (needs dpkg-dev, as CPack does)
#   packaging.zip      the .zip of WINDOWS_BUILD_DIR, and its text files
#   packaging.tarball  the .tar.gz of STATIC_BUILD_DIR, and its tools run
#   packaging.dos      the DOS .zip of DOS_BUILD_DIR, its text files, and its
#                      programs run in DOSBox (label dos too, as it needs
#                      DOSBox: the dos suite runs it)
#   packaging.lintian  this tree's .deb, made again, held to Debian's policy
#                      by lintian (registered where lintian is installed;
#                      cmake/scripts/CheckLintian.cmake)
#   changelog          the Debian changelog made from CHANGELOG.md
# Each man page that a listing holds must be its source, in its language's
# folder.
# A cross build runs its tests under the emulator and packages nothing here.
if(WIN32 OR CMAKE_CROSSCOMPILING)
  return()
endif()

add_test(NAME changelog
  COMMAND ${CMAKE_COMMAND} -DGZIP=${GZIP_PROGRAM} -DWORK_DIR=${PROJECT_BINARY_DIR}/changelog-test
          -P ${PROJECT_SOURCE_DIR}/cmake/scripts/ChangelogTest.cmake)
set_tests_properties(changelog PROPERTIES LABELS packaging)

set(man_pages share/man/man1/romweld.1.gz share/man/man1/sumscan.1.gz
              share/man/ru/man1/romweld.1.gz share/man/ru/man1/sumscan.1.gz)

# package_test(<kind> <build tree> <expected path>... [OPTIONS -D...])
function(package_test kind tree)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "OPTIONS")
  list(JOIN arg_UNPARSED_ARGUMENTS "|" expected)
  add_test(NAME packaging.${kind}
    COMMAND ${CMAKE_COMMAND} -DKIND=${kind} -DBUILD_DIR=${tree}
            -DWORK_DIR=${PROJECT_BINARY_DIR}/packaging-test/${kind} -DEXPECTED=${expected}
            -DCPACK=${CMAKE_CPACK_COMMAND} -DGZIP=${GZIP_PROGRAM} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
            ${arg_OPTIONS} -P ${PROJECT_SOURCE_DIR}/cmake/scripts/CheckPackage.cmake)
  set_tests_properties(packaging.${kind} PROPERTIES LABELS packaging)
endfunction()

package_test(install ${PROJECT_BINARY_DIR}
  bin/romweld bin/sumscan share/doc/romweld/changelog.gz share/doc/romweld/copyright ${man_pages})

find_program(DPKG_DEB_PROGRAM dpkg-deb)
find_program(DPKG_SHLIBDEPS_PROGRAM dpkg-shlibdeps)
if(DPKG_DEB_PROGRAM AND DPKG_SHLIBDEPS_PROGRAM)
  execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE architecture OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(folders ./usr/ ./usr/bin/ ./usr/share/ ./usr/share/doc/ ./usr/share/doc/romweld/
              ./usr/share/man/ ./usr/share/man/man1/ ./usr/share/man/ru/ ./usr/share/man/ru/man1/)
  list(TRANSFORM man_pages PREPEND ./usr/ OUTPUT_VARIABLE deb_man_pages)
  # As CPACK_DEBIAN_FILE_NAME DEB-DEFAULT names it.
  set(deb ${CPACK_PACKAGE_NAME}_${PROJECT_VERSION}_${architecture}.deb)
  package_test(deb ${PROJECT_BINARY_DIR}
    ${folders} ./usr/bin/romweld ./usr/bin/sumscan ./usr/share/doc/romweld/changelog.gz
    ./usr/share/doc/romweld/copyright ${deb_man_pages}
    OPTIONS -DPACKAGE=${deb} -DDPKG_DEB=${DPKG_DEB_PROGRAM})
  find_program(LINTIAN_PROGRAM lintian)
  if(LINTIAN_PROGRAM)
    add_test(NAME packaging.lintian
      COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR} -DWORK_DIR=${PROJECT_BINARY_DIR}/packaging-test/lintian
              -DPACKAGE=${deb} -DCPACK=${CMAKE_CPACK_COMMAND} -DDPKG_DEB=${DPKG_DEB_PROGRAM}
              -DLINTIAN=${LINTIAN_PROGRAM} -P ${PROJECT_SOURCE_DIR}/cmake/scripts/CheckLintian.cmake)
    set_tests_properties(packaging.lintian PROPERTIES LABELS packaging)
  else()
    message(STATUS "lintian not found: packaging.lintian is not registered")
  endif()
else()
  message(STATUS "dpkg-deb or dpkg-shlibdeps (dpkg-dev) not found: packaging.deb is not registered")
endif()

if(WINDOWS_BUILD_DIR)
  find_program(ICONV_PROGRAM iconv REQUIRED)
  set(top romweld-${PROJECT_VERSION}-win64)
  package_test(zip ${WINDOWS_BUILD_DIR}
    ${top}/LICENSE.txt ${top}/romweld.exe ${top}/romweld.txt ${top}/romweld.ru.txt
    ${top}/sumscan.exe ${top}/sumscan.txt ${top}/sumscan.ru.txt
    OPTIONS -DPACKAGE=${top}.zip -DICONV=${ICONV_PROGRAM})
endif()

if(DOS_BUILD_DIR)
  find_program(ICONV_PROGRAM iconv REQUIRED)
  find_program(DOSBOX_PROGRAM dosbox REQUIRED)
  package_test(dos ${DOS_BUILD_DIR}
    LICENSE.TXT ROMWELD.ENG ROMWELD.EXE ROMWELD.TXT SUMSCAN.ENG SUMSCAN.EXE SUMSCAN.TXT
    OPTIONS -DPACKAGE=romweld-${PROJECT_VERSION}-dos.zip -DICONV=${ICONV_PROGRAM}
            -DLAUNCHER=${PROJECT_SOURCE_DIR}/testsupport/dosbox_run.sh -DDOSBOX=${DOSBOX_PROGRAM}
            -DEXAMPLE_DIR=${PROJECT_SOURCE_DIR}/examples "-DEXAMPLE_OUTPUT=CRC = B997")
  set_property(TEST packaging.dos APPEND PROPERTY LABELS dos)
endif()

if(STATIC_BUILD_DIR)
  string(TOLOWER "romweld-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" top)
  list(TRANSFORM man_pages PREPEND ${top}/ OUTPUT_VARIABLE tarball_man_pages)
  package_test(tarball ${STATIC_BUILD_DIR}
    ${top}/LICENSE ${top}/README.md ${top}/README.ru.md ${top}/bin/romweld ${top}/bin/sumscan
    ${tarball_man_pages}
    OPTIONS -DPACKAGE=${top}.tar.gz -DEXAMPLE_DIR=${PROJECT_SOURCE_DIR}/examples "-DEXAMPLE_OUTPUT=CRC = B997")
endif()
