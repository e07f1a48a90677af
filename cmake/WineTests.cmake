# The Windows suite: the same end-to-end test binaries, built for Linux, run
# a second time against the .exe files of a Windows build (the `windows`
# preset) through Wine, expecting CR LF from the C runtime's text mode.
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

# Registers the cases of the test binary `target` again as Wine tests; the
# environment variable `exe_variable` points the harness at `exe`. FILTER, a
# gtest filter, keeps only the cases that run the tool.
#   add_wine_tests(target exe_variable exe [FILTER pattern])
function(add_wine_tests target exe_variable exe)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "FILTER" "")
  if(NOT arg_FILTER)
    set(arg_FILTER "*")
  endif()
  if(NOT EXISTS "${exe}")
    message(WARNING "${exe} is missing: build the windows preset before running the wine tests")
  endif()
  gtest_discover_tests(${target}
    TEST_FILTER "${arg_FILTER}"
    TEST_PREFIX "wine."
    TEST_LIST ${target}_wine_tests
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS wine FIXTURES_REQUIRED wine_prefix)
  # gtest_discover_tests splits every list it is given into properties, so
  # the environment, a list, is set by a file that CTest reads after the
  # discovered tests.
  set(environment ${WINE_TEST_ENVIRONMENT} "${exe_variable}=${exe}" "TOOL_LAUNCHER=${WINE_PROGRAM}" TOOL_NEWLINE=crlf)
  set(env_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_wine_environment.cmake")
  file(WRITE "${env_file}"
    "if(${target}_wine_tests)\n"
    "  set_tests_properties(\${${target}_wine_tests} PROPERTIES ENVIRONMENT [==[${environment}]==])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${env_file}")
endfunction()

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
