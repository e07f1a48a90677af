# cmake -DLOCALEDEF=<localedef> -DDIR=<directory> -P BigEndianLocales.cmake
# Compiles the locales of the terminal cases (TestLocales.cmake)
# big-endian into DIR, for a big-endian build run under qemu-user: glibc
# reads locale files in its own byte order only, and the host's are
# little-endian. The C locale needs none.
include(${CMAKE_CURRENT_LIST_DIR}/TestLocales.cmake)
test_locales(locales TERMINAL)
list(REMOVE_ITEM locales C)
file(MAKE_DIRECTORY "${DIR}")
foreach(locale IN LISTS locales)
  string(REGEX REPLACE "^([^.]*)\\.(.*)$" "\\1;\\2" parts "${locale}")
  list(GET parts 0 source)
  list(GET parts 1 charmap)
  execute_process(COMMAND "${LOCALEDEF}" --big-endian -i ${source} -f ${charmap} "${DIR}/${locale}"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "localedef ${locale} failed (${status}): the locales package has its sources")
  endif()
endforeach()
