# cmake -DLOCALEDEF=<localedef> -DDIR=<directory> -P BigEndianLocales.cmake
# Compiles the locales of the terminal cases (tooltest::kTerminalLocales)
# big-endian into DIR, for a big-endian build run under qemu-user: glibc
# reads locale files in its own byte order only, and the host's are
# little-endian. The C locale needs none.
set(locales C.UTF-8 ru_RU.UTF-8 ru_RU.IBM866 ru_RU.KOI8-R)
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
