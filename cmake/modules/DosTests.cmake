# The DOS suites: the programs of a DOS build (the dos preset) run in DOSBox
# 0.74 through testsupport/dosbox_run.sh, and again in DOSBox-X through
# testsupport/dosbox_x_run.sh, one emulator per run, expecting CR LF.
#
#   cmake --preset dos && cmake --build build-dos
#   npm ci --prefix testsupport/dosbox-x
#   cmake -S . -B build -DDOS_BUILD_DIR=$PWD/build-dos
#   cmake --build build && ctest --test-dir build -L '^dos$|^dosx$'
#
# Each case becomes a test named "dos.<case>" with the label "dos", and
# "dosx.<case>" with the label "dosx": the
# tools' end-to-end cases, the layer's doscalls.exe (doscalls_test) and the
# table kernel's crc16dos.exe (crc16_dos_test). The harness knows the build
# by TOOL_SYSTEM=dos (tooltest::DosBuild()) and skips, each with its reason,
# what DOS or DOSBox's host mount cannot do: long names and names beyond
# ASCII, FIFOs, links, /proc and /dev, strace, pseudo-terminals, host paths
# outside the mounted folder and arguments a DOS command line cannot carry.
# TOOL_EMULATOR tells the two apart (tooltest::InDosboxX()): DOSBox-X's
# drives are copies in memory, and what they cannot show is skipped there.

# dos.memory.<program>: each program's size and the memory DOS gives it by
# its header, which in the tiny model must fit the one 64 KiB segment
# (cmake/scripts/DosMemory.cmake); for the tools, also as docs/platforms.md's
# table and the manuals that state the memory give them.
# The DOS programs, by their paths in the DOS build without ".exe".
set(dos_programs romweld/romweld sumscan/sumscan common/dos/doscalls crc16/crc16dos)
set(dos_memory_romweld -DTABLE=${PROJECT_SOURCE_DIR}/docs/platforms.md)
set(dos_memory_sumscan -DTABLE=${PROJECT_SOURCE_DIR}/docs/platforms.md
    "-DMANUALS=${PROJECT_SOURCE_DIR}/sumscan/sumscan.1\\;${PROJECT_SOURCE_DIR}/sumscan/sumscan.ru.1")

foreach(program ${dos_programs})
  get_filename_component(name ${program} NAME)
  add_test(NAME dos.memory.${name}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=${DOS_BUILD_DIR}/${program}.exe -DLIMIT=65536 ${dos_memory_${name}}
            -P ${PROJECT_SOURCE_DIR}/cmake/scripts/DosMemory.cmake)
  set_tests_properties(dos.memory.${name} PROPERTIES LABELS dos)
endforeach()

find_program(DOSBOX_PROGRAM dosbox REQUIRED)
# dos.guard.<page>: the manual's batch example stops where DOS did not
# start the tool for lack of memory, and romweld's keeps the earlier image
# on a failure (testsupport/dos_memory_guard.sh); romweld's image is held
# to the host build's.
manual_example_tests(dos.guard dos_memory_guard.sh ${DOS_BUILD_DIR})
set_tests_properties(${dos.guard_tests} PROPERTIES LABELS dos ENVIRONMENT DOSBOX=${DOSBOX_PROGRAM})
tool_suite(dos DIR ${DOS_BUILD_DIR} SUFFIX .exe NEWLINE crlf SYSTEM dos
           LAUNCHER ${PROJECT_SOURCE_DIR}/testsupport/dosbox_run.sh
           ENVIRONMENT DOSBOX=${DOSBOX_PROGRAM} TOOL_EMULATOR=dosbox
           PROGRAMS ${dos_programs})

# DOSBox-X in WebAssembly and the node that runs it, from npm.
set(DOSBOX_X_DIR ${PROJECT_SOURCE_DIR}/testsupport/dosbox-x)
if(NOT EXISTS ${DOSBOX_X_DIR}/node_modules/.bin/node OR NOT EXISTS ${DOSBOX_X_DIR}/node_modules/emulators/package.json)
  message(FATAL_ERROR "the dosx suite needs DOSBox-X and its node from npm: run npm ci --prefix ${DOSBOX_X_DIR}")
endif()
tool_suite(dosx DIR ${DOS_BUILD_DIR} SUFFIX .exe NEWLINE crlf SYSTEM dos
           LAUNCHER ${PROJECT_SOURCE_DIR}/testsupport/dosbox_x_run.sh
           ENVIRONMENT TOOL_EMULATOR=dosbox-x
           PROGRAMS ${dos_programs})
add_subdirectory(${PROJECT_SOURCE_DIR}/common/dos ${PROJECT_BINARY_DIR}/common/dos)
