# The Windows suite: the end-to-end cases run a second time against the .exe
# files of a Windows build (the `windows` preset) through Wine, expecting
# CR LF from the C runtime's text mode.
#
#   cmake --preset windows && cmake --build build-windows
#   cmake -S . -B build -DWINDOWS_BUILD_DIR=$PWD/build-windows
#   cmake --build build && ctest --test-dir build -L wine
#
# Each case becomes a test named "wine.<case>" with the label "wine". A test
# program of the Windows build itself (crc16_test.exe) runs whole, as one
# test.

find_program(WINE_PROGRAM wine REQUIRED)
find_program(WINEBOOT_PROGRAM wineboot REQUIRED)

# A prefix of our own under the build tree. The first start creates it,
# which takes a while, so one setup test does that before the cases run in
# parallel. Menu entries and the .NET and HTML runtimes are not wanted.
set(WINE_TEST_ENVIRONMENT
    WINEPREFIX=${PROJECT_BINARY_DIR}/wineprefix
    WINEDEBUG=-all
    WINEDLLOVERRIDES=winemenubuilder.exe,mscoree,mshtml=d)
add_test(NAME wine.prefix COMMAND ${WINEBOOT_PROGRAM} -i)
set_tests_properties(wine.prefix PROPERTIES
  ENVIRONMENT "${WINE_TEST_ENVIRONMENT}" LABELS wine FIXTURES_SETUP wine_prefix)

tool_suite(wine DIR ${WINDOWS_BUILD_DIR} SUFFIX .exe LAUNCHER ${WINE_PROGRAM} NEWLINE crlf SYSTEM windows
           ENVIRONMENT ${WINE_TEST_ENVIRONMENT} FIXTURE wine_prefix)

# Registers the Windows test program `exe` as the one test wine.<name>.
#   add_wine_program_test(name exe)
function(add_wine_program_test name exe)
  if(NOT EXISTS "${exe}")
    message(WARNING "${exe} is missing: build the windows preset before running the wine tests")
  endif()
  add_test(NAME wine.${name} COMMAND ${WINE_PROGRAM} ${exe})
  set_tests_properties(wine.${name} PROPERTIES
    ENVIRONMENT "${WINE_TEST_ENVIRONMENT}" LABELS wine FIXTURES_REQUIRED wine_prefix)
endfunction()
