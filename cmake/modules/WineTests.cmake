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

# wine.imports.<tool>.exe: linked statically, each tool imports nothing but
# DLLs that every Windows has (cmake/scripts/CheckImports.cmake; registered
# where mingw-w64's objdump is installed).
find_program(MINGW_OBJDUMP_PROGRAM x86_64-w64-mingw32-objdump)
if(MINGW_OBJDUMP_PROGRAM)
  foreach(tool romweld sumscan)
    add_test(NAME wine.imports.${tool}.exe
      COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${MINGW_OBJDUMP_PROGRAM} -DPROGRAM=${WINDOWS_BUILD_DIR}/${tool}/${tool}.exe
              "-DEXPECTED=KERNEL32.dll;msvcrt.dll" -P ${PROJECT_SOURCE_DIR}/cmake/scripts/CheckImports.cmake)
    set_tests_properties(wine.imports.${tool}.exe PROPERTIES LABELS wine)
  endforeach()
else()
  message(STATUS "x86_64-w64-mingw32-objdump not found: wine.imports.* are not registered")
endif()

find_program(WINE_PROGRAM wine REQUIRED)
find_program(WINEBOOT_PROGRAM wineboot REQUIRED)
find_program(WINESERVER_PROGRAM wineserver REQUIRED)
# Every Wine process starts without address-space randomisation. Debian's
# 64-bit Wine has no preloader: its loader sits at 0x7d000000, and with
# randomisation the C heap after it may begin anywhere in the next GiB,
# now and then over the page at 0x7ffe0000 that Windows programs expect.
# Such a start fails ("failed to map the shared user data", status 1 and,
# under WINEDEBUG=-all, not a word): about one start in a few thousand.
# Without randomisation the heap begins right after the loader, every time.
find_program(SETARCH_PROGRAM setarch REQUIRED)
set(WINE_UNRANDOMISED ${SETARCH_PROGRAM} -R)
set(WINE_COMMAND ${WINE_UNRANDOMISED} ${WINE_PROGRAM})

# A prefix of our own under the build tree. The first start creates it,
# which takes a while, so one setup test does that before the cases run in
# parallel. Menu entries and the .NET and HTML runtimes are not wanted.
#
# One wine server serves every case, kept running from the setup test to a
# cleanup test: left to itself it stops a few seconds after its last
# client, and a case starting just then could find it half gone (seen as
# "wine client error" or a case that hangs, on a busy machine).
set(WINE_PREFIX_DIR ${PROJECT_BINARY_DIR}/wineprefix)
set(WINE_TEST_ENVIRONMENT
    WINEPREFIX=${WINE_PREFIX_DIR}
    WINEDEBUG=-all
    WINEDLLOVERRIDES=winemenubuilder.exe,mscoree,mshtml=d)
# The server and the services wineboot starts outlive the setup test: they
# get no descriptor of ctest's, which would wait for them to close it.
add_test(NAME wine.prefix
  COMMAND ${WINE_UNRANDOMISED} sh -c "mkdir -p \"$0\" && \"$1\" -k 2>/dev/null; \"$1\" -p </dev/null >/dev/null 2>&1 && \"$2\" -i </dev/null >/dev/null 2>&1"
          ${WINE_PREFIX_DIR} ${WINESERVER_PROGRAM} ${WINEBOOT_PROGRAM})
set_tests_properties(wine.prefix PROPERTIES
  ENVIRONMENT "${WINE_TEST_ENVIRONMENT}" LABELS wine FIXTURES_SETUP wine_prefix)
add_test(NAME wine.server-stop COMMAND ${WINESERVER_PROGRAM} -k)
set_tests_properties(wine.server-stop PROPERTIES
  ENVIRONMENT "${WINE_TEST_ENVIRONMENT}" LABELS wine FIXTURES_CLEANUP wine_prefix)

tool_suite(wine DIR ${WINDOWS_BUILD_DIR} SUFFIX .exe LAUNCHER ${WINE_COMMAND} NEWLINE crlf SYSTEM windows
           ENVIRONMENT ${WINE_TEST_ENVIRONMENT} FIXTURE wine_prefix)

# wine.example.<page>: the manual's batch example under Wine's cmd
# (testsupport/wine_batch_example.sh); romweld's image is held to the host
# build's.
manual_example_tests(wine.example wine_batch_example.sh ${WINDOWS_BUILD_DIR})
list(JOIN WINE_COMMAND " " wine_words)
set_tests_properties(${wine.example_tests} PROPERTIES
  ENVIRONMENT "${WINE_TEST_ENVIRONMENT};WINE=${wine_words}" LABELS wine FIXTURES_REQUIRED wine_prefix)

# Registers the Windows test program `exe` as the one test wine.<name>.
#   add_wine_program_test(name exe)
function(add_wine_program_test name exe)
  if(NOT EXISTS "${exe}")
    message(WARNING "${exe} is missing: build the windows preset before running the wine tests")
  endif()
  add_test(NAME wine.${name} COMMAND ${WINE_COMMAND} ${exe})
  set_tests_properties(wine.${name} PROPERTIES
    ENVIRONMENT "${WINE_TEST_ENVIRONMENT}" LABELS wine FIXTURES_REQUIRED wine_prefix)
endfunction()
