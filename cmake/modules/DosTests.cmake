# The DOS suite: the programs of a DOS build (the dos preset) run in DOSBox,
# one DOSBox per run, through testsupport/dosbox_run.sh, expecting CR LF.
#
#   cmake --preset dos && cmake --build build-dos
#   cmake -S . -B build -DDOS_BUILD_DIR=$PWD/build-dos
#   cmake --build build && ctest --test-dir build -L dos
#
# Each case becomes a test named "dos.<case>" with the label "dos": the
# tools' end-to-end cases, the layer's doscalls.exe (doscalls_test) and the
# table kernel's crc16dos.exe (crc16_dos_test). The harness knows the build
# by TOOL_SYSTEM=dos (tooltest::DosBuild()) and skips, each with its reason,
# what DOS or DOSBox's host mount cannot do: long names and names beyond
# ASCII, FIFOs, links, /proc and /dev, strace, pseudo-terminals, host paths
# outside the mounted folder and arguments a DOS command line cannot carry.

find_program(DOSBOX_PROGRAM dosbox REQUIRED)
tool_suite(dos DIR ${DOS_BUILD_DIR} SUFFIX .exe NEWLINE crlf SYSTEM dos
           LAUNCHER ${PROJECT_SOURCE_DIR}/testsupport/dosbox_run.sh
           ENVIRONMENT DOSBOX=${DOSBOX_PROGRAM}
           PROGRAMS romweld/romweld sumscan/sumscan common/dos/doscalls sumscan/crc16dos)
add_subdirectory(${PROJECT_SOURCE_DIR}/common/dos ${PROJECT_BINARY_DIR}/common/dos)
