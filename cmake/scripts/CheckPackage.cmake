# cmake -DKIND=install|deb|zip|tarball|dos -DBUILD_DIR=<tree> -DWORK_DIR=<scratch>
#       -DEXPECTED=<path|path|...> [-DPACKAGE=<file name>] [-DCPACK=<cpack>]
#       [-DDPKG_DEB=<dpkg-deb>] [-DICONV=<iconv>] [-DGZIP=<gzip> -DSOURCE_DIR=<dir>]
#       [-DEXAMPLE_DIR=<dir> -DEXAMPLE_OUTPUT=<text>] [-DLAUNCHER=<dosbox_run.sh> -DDOSBOX=<dosbox>]
#       -P CheckPackage.cmake
# Makes what a build tree ships in a scratch folder and compares its listing
# with EXPECTED, as a set of paths:
#   install  cmake --install into WORK_DIR/root; the files under it
#   deb      cpack's .deb; every entry of dpkg-deb -c, folders included
#   zip      cpack's .zip; its entries. Each .txt file also starts with a
#            UTF-8 byte order mark, decodes as UTF-8, has CR LF newlines and
#            no terminal escape or backspace; each text manual quotes the
#            Russian messages in Cyrillic and gives the cmd and PowerShell
#            examples
#   tarball  cpack's .tar.gz; its entries. Unpacked, its tools build the
#            example of EXAMPLE_DIR, printing EXAMPLE_OUTPUT
#   dos      cpack's DOS .zip; its entries. Its .EXE files are the build's
#            programs, and in DOSBox (LAUNCHER) they build the example,
#            printing EXAMPLE_OUTPUT. Each text file (.TXT, .ENG) is code
#            page 866 with CR LF, no mark, no terminal escape or backspace,
#            and no line wider than 79 columns, which would wrap on an
#            80-column screen; each manual quotes the Russian messages
#            (read through ICONV) and gives COMMAND.COM's examples
# A deb, zip or tarball must be named PACKAGE. In the install tree, the .deb
# and the tarball each man page share/man[/LANG]/man1/TOOL.1.gz decompresses
# (GZIP) to its source, SOURCE_DIR/TOOL/TOOL[.LANG].1.
cmake_minimum_required(VERSION 3.25)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "${command} (status ${status}):\n${output}")
  endif()
endfunction()

# Adds to the list `problems` of the caller each quote that `content`, the
# text of file `name`, lacks.
function(expect_quotes name content)
  foreach(quote IN LISTS ARGN)
    string(FIND "${content}" "${quote}" at)
    if(at EQUAL -1)
      list(APPEND problems "${name} does not say \"${quote}\"")
    endif()
  endforeach()
  set(problems "${problems}" PARENT_SCOPE)
endfunction()

# Fails with the problems found in the package's text files, or says that
# the `count` files are `what` they should be.
function(report_texts problems count what)
  if(problems)
    list(JOIN problems "\n  " report)
    message(FATAL_ERROR "the text files of ${PACKAGE}:\n  ${report}")
  endif()
  message(STATUS "${PACKAGE}: ${count} text files, each ${what}")
endfunction()

# The packaged tools build the example of EXAMPLE_DIR in a copy of it, each
# started by the command words given after the two (a launcher, if any):
# romweld prints nothing and ends with 0, sumscan prints EXAMPLE_OUTPUT.
function(build_example romweld sumscan)
  file(COPY ${EXAMPLE_DIR}/ DESTINATION ${WORK_DIR}/job)
  execute_process(COMMAND ${ARGN} ${romweld} WORKING_DIRECTORY ${WORK_DIR}/job
                  OUTPUT_VARIABLE romweld_output RESULT_VARIABLE romweld_status)
  execute_process(COMMAND ${ARGN} ${sumscan} image.bin WORKING_DIRECTORY ${WORK_DIR}/job
                  OUTPUT_VARIABLE output RESULT_VARIABLE status)
  if(NOT romweld_status EQUAL 0 OR NOT romweld_output STREQUAL "" OR NOT status EQUAL 0
     OR NOT output STREQUAL EXAMPLE_OUTPUT)
    message(FATAL_ERROR "the tools of ${PACKAGE} on ${EXAMPLE_DIR}: romweld gave status ${romweld_status} "
      "and printed \"${romweld_output}\"; sumscan image.bin gave status ${status} and printed \"${output}\", "
      "expected \"${EXAMPLE_OUTPUT}\"")
  endif()
  message(STATUS "${PACKAGE}: its tools built the example, ${output}")
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

if(KIND STREQUAL "install")
  run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/root)
  file(GLOB_RECURSE listing LIST_DIRECTORIES false RELATIVE ${WORK_DIR}/root ${WORK_DIR}/root/*)
  set(what "the install tree of ${BUILD_DIR}")
else()
  run(${CMAKE_COMMAND} -E chdir ${BUILD_DIR} ${CPACK} -B ${WORK_DIR})
  file(GLOB made LIST_DIRECTORIES false RELATIVE ${WORK_DIR} ${WORK_DIR}/*.deb ${WORK_DIR}/*.zip ${WORK_DIR}/*.tar.gz)
  if(NOT made STREQUAL PACKAGE)
    message(FATAL_ERROR "cpack in ${BUILD_DIR} made \"${made}\", expected ${PACKAGE}")
  endif()
  set(package ${WORK_DIR}/${PACKAGE})
  set(what ${PACKAGE})
  if(KIND STREQUAL "deb")
    execute_process(COMMAND ${DPKG_DEB} -c ${package} OUTPUT_VARIABLE text COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL "[^ \n]+\n" listing "${text}")
    string(REPLACE "\n" "" listing "${listing}")
  else()
    execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${package} OUTPUT_VARIABLE text COMMAND_ERROR_IS_FATAL ANY)
    string(STRIP "${text}" text)
    string(REPLACE "\n" ";" listing "${text}")
  endif()
endif()

string(REPLACE "|" ";" expected "${EXPECTED}")
set(missing ${expected})
set(unexpected ${listing})
if(listing)
  list(REMOVE_ITEM missing ${listing})
  list(REMOVE_ITEM unexpected ${expected})
endif()
if(missing OR unexpected)
  list(SORT listing)
  list(JOIN listing "\n  " shown)
  list(JOIN missing " " missing)
  list(JOIN unexpected " " unexpected)
  message(FATAL_ERROR "${what} is not as expected:\n"
    "  missing: ${missing}\n  unexpected: ${unexpected}\nits listing:\n  ${shown}")
endif()
list(LENGTH listing count)
message(STATUS "${what}: the ${count} expected entries")

if(KIND STREQUAL "install")
  set(unpacked ${WORK_DIR}/root)
else()
  set(unpacked ${WORK_DIR}/unpacked)
  file(MAKE_DIRECTORY ${unpacked})
  if(KIND STREQUAL "deb")
    execute_process(COMMAND ${DPKG_DEB} -x ${package} ${unpacked} COMMAND_ERROR_IS_FATAL ANY)
  else()
    execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${package} WORKING_DIRECTORY ${unpacked}
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
endif()

if(GZIP AND NOT KIND MATCHES "^(zip|dos)$")
  set(pages 0)
  foreach(entry IN LISTS listing)
    if(entry MATCHES "share/man/(([a-z][a-z])/)?man1/([a-z]+)\\.1\\.gz$")
      set(source ${SOURCE_DIR}/${CMAKE_MATCH_3}/${CMAKE_MATCH_3}.1)
      if(CMAKE_MATCH_2)
        set(source ${SOURCE_DIR}/${CMAKE_MATCH_3}/${CMAKE_MATCH_3}.${CMAKE_MATCH_2}.1)
      endif()
      set(page ${WORK_DIR}/page)
      execute_process(COMMAND ${GZIP} -dc ${unpacked}/${entry} OUTPUT_FILE ${page} COMMAND_ERROR_IS_FATAL ANY)
      execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${page} ${source} RESULT_VARIABLE differs)
      if(differs)
        message(FATAL_ERROR "${what}: ${entry} is not ${source}")
      endif()
      math(EXPR pages "${pages} + 1")
    endif()
  endforeach()
  message(STATUS "${what}: ${pages} man pages, each its source")
endif()

if(KIND STREQUAL "zip")
  file(GLOB_RECURSE texts ${unpacked}/*.txt)
  string(ASCII 27 escape)
  string(ASCII 8 backspace)
  set(problems "")
  foreach(text IN LISTS texts)
    file(RELATIVE_PATH name ${unpacked} ${text})
    file(READ ${text} head LIMIT 3 HEX)
    if(NOT head STREQUAL "efbbbf")
      list(APPEND problems "${name} does not start with a UTF-8 byte order mark (it starts with ${head})")
    endif()
    execute_process(COMMAND ${ICONV} -f UTF-8 -t UTF-8 ${text} RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
    if(NOT status EQUAL 0)
      list(APPEND problems "${name} does not decode as UTF-8")
    endif()
    file(READ ${text} content)
    if(content MATCHES "[${escape}${backspace}]")
      list(APPEND problems "${name} holds a terminal escape or a backspace")
    endif()
    # file(READ) drops the CR of CR LF, so the newlines are counted in the
    # bytes, one blank after each byte to keep the pairs aligned.
    file(READ ${text} bytes HEX)
    string(REGEX REPLACE "(..)" "\\1 " bytes "${bytes}")
    string(REPLACE "0d 0a " "" bytes "${bytes}")
    string(FIND "${bytes}" "0a " at)
    if(NOT at EQUAL -1)
      list(APPEND problems "${name} has a newline without CR")
    endif()
    if(NOT name MATCHES "/LICENSE\\.txt$")
      expect_quotes(${name} "${content}" "Не могу открыть файл" "%ERRORLEVEL%" "$LASTEXITCODE")
    endif()
  endforeach()
  list(LENGTH texts count)
  report_texts("${problems}" ${count} "UTF-8 with a byte order mark and CR LF")
elseif(KIND STREQUAL "dos")
  foreach(tool romweld sumscan)
    string(TOUPPER ${tool} upper)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${unpacked}/${upper}.EXE ${BUILD_DIR}/${tool}/${tool}.exe
                    RESULT_VARIABLE differs)
    if(differs)
      message(FATAL_ERROR "${PACKAGE}: ${upper}.EXE is not ${BUILD_DIR}/${tool}/${tool}.exe")
    endif()
  endforeach()
  file(GLOB texts ${unpacked}/*.TXT ${unpacked}/*.ENG)
  set(problems "")
  foreach(text IN LISTS texts)
    get_filename_component(name ${text} NAME)
    file(READ ${text} head LIMIT 3 HEX)
    if(head STREQUAL "efbbbf")
      list(APPEND problems "${name} starts with a UTF-8 byte order mark")
    endif()
    # The bytes in hexadecimal, one blank after each, so that pairs stay
    # aligned: the lines are what lies between CR LF pairs.
    file(READ ${text} bytes HEX)
    string(REGEX REPLACE "(..)" "\\1 " bytes "${bytes}")
    foreach(byte "0d" "0a" "1b" "08")
      string(REPLACE "0d 0a " ";" lines "${bytes}")
      string(FIND "${lines}" "${byte} " at)
      if(NOT at EQUAL -1)
        list(APPEND problems "${name} holds a byte ${byte} outside CR LF (a bare CR or LF, an escape or a backspace)")
      endif()
    endforeach()
    # One byte is one column in code page 866.
    foreach(line IN LISTS lines)
      string(LENGTH "${line}" width)
      math(EXPR width "${width} / 3")
      if(width GREATER 79)
        list(APPEND problems "${name} has a line of ${width} columns")
        break()
      endif()
    endforeach()
    if(NOT name STREQUAL "LICENSE.TXT")
      execute_process(COMMAND ${ICONV} -f CP866 -t UTF-8 ${text} OUTPUT_VARIABLE content COMMAND_ERROR_IS_FATAL ANY)
      expect_quotes(${name} "${content}" "Не могу открыть файл" "if errorlevel 1" "keyb ru 866")
    endif()
  endforeach()
  list(LENGTH texts count)
  report_texts("${problems}" ${count} "code page 866 with CR LF, at most 79 columns")
  # Unpacked, the packaged programs build the example in DOSBox.
  build_example(${unpacked}/ROMWELD.EXE ${unpacked}/SUMSCAN.EXE ${CMAKE_COMMAND} -E env DOSBOX=${DOSBOX} ${LAUNCHER})
elseif(KIND STREQUAL "tarball")
  # Unpacked anywhere, the packaged tools build the example image.
  file(GLOB top LIST_DIRECTORIES true ${unpacked}/*)
  build_example(${top}/bin/romweld ${top}/bin/sumscan)
endif()
