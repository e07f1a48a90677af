# The DOS suite: the programs of a DOS build (the dos preset) run in DOSBox,
# one DOSBox per run, through testsupport/dosbox_run.sh, expecting CR LF.
#
#   cmake --preset dos && cmake --build build-dos
#   cmake -S . -B build -DDOS_BUILD_DIR=$PWD/build-dos
#   cmake --build build && ctest --test-dir build -L dos
#
# Each case becomes a test named "dos.<case>" with the label "dos". So far
# the DOS build has two test programs: the layer's doscalls.exe, run by
# doscalls_test, and the table kernel's crc16dos.exe, run by
# crc16_dos_test. The tools' end-to-end cases join when the tools build for
# DOS.

find_program(DOSBOX_PROGRAM dosbox REQUIRED)
tool_suite(dos DIR ${DOS_BUILD_DIR} SUFFIX .exe NEWLINE crlf
           LAUNCHER ${PROJECT_SOURCE_DIR}/testsupport/dosbox_run.sh
           ENVIRONMENT DOSBOX=${DOSBOX_PROGRAM}
           PROGRAMS common/dos/doscalls sumscan/crc16dos)
add_subdirectory(${PROJECT_SOURCE_DIR}/common/dos ${PROJECT_BINARY_DIR}/common/dos)
