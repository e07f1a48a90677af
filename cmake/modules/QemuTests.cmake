# The qemu-user suites: the end-to-end cases run again against the tools of
# each Linux cross build (the linux-aarch64, linux-armhf and linux-s390x
# presets) whose build tree is given, through qemu-<arch> with the target's
# dynamic loader and libraries from Debian's /usr/<triplet>.
#
#   cmake --preset linux-armhf && cmake --build build-linux-armhf
#   cmake -S . -B build -DARMHF_BUILD_DIR=$PWD/build-linux-armhf
#   cmake --build build && ctest --test-dir build -L qemu-armhf
#
# Each case becomes a test named "<suite>.<case>" with the label <suite>.

# qemu_suite(suite build_dir_variable emulator triplet [BIG_ENDIAN])
function(qemu_suite suite build_dir_variable emulator triplet)
  cmake_parse_arguments(PARSE_ARGV 4 arg "BIG_ENDIAN" "" "")
  set(${build_dir_variable} "" CACHE PATH "Build tree of a ${triplet} cross build, for the ${suite} tests")
  if(NOT ${build_dir_variable})
    return()
  endif()
  find_program(QEMU_${suite} ${emulator} REQUIRED)
  # QEMU_CPU=max: every optional instruction of the CPU family, so that the
  # tools run the fastest kernel they have for it.
  set(environment QEMU_CPU=max)
  set(fixture "")
  if(arg_BIG_ENDIAN)
    # The host's locale files are no use to a big-endian C library: the
    # terminal cases give the tools locales of their byte order (LOCPATH).
    find_program(LOCALEDEF_PROGRAM localedef REQUIRED)
    set(locales ${PROJECT_BINARY_DIR}/${suite}-locales)
    add_test(NAME ${suite}.locales
      COMMAND ${CMAKE_COMMAND} -DLOCALEDEF=${LOCALEDEF_PROGRAM} -DDIR=${locales}
              -P ${PROJECT_SOURCE_DIR}/cmake/scripts/BigEndianLocales.cmake)
    set_tests_properties(${suite}.locales PROPERTIES LABELS ${suite} FIXTURES_SETUP ${suite}_locales)
    list(APPEND environment TOOL_LOCPATH=${locales})
    set(fixture FIXTURE ${suite}_locales)
  endif()
  tool_suite(${suite} DIR ${${build_dir_variable}} LAUNCHER ${QEMU_${suite}} -L /usr/${triplet}
             ENVIRONMENT ${environment} ${fixture})
endfunction()

qemu_suite(qemu-aarch64 AARCH64_BUILD_DIR qemu-aarch64 aarch64-linux-gnu)
qemu_suite(qemu-armhf ARMHF_BUILD_DIR qemu-arm arm-linux-gnueabihf)
qemu_suite(qemu-s390x S390X_BUILD_DIR qemu-s390x s390x-linux-gnu BIG_ENDIAN)
