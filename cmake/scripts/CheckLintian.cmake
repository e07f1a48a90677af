# cmake -DBUILD_DIR=<tree> -DWORK_DIR=<scratch> -DPACKAGE=<file name> -DCPACK=<cpack>
#       -DDPKG_DEB=<dpkg-deb> -DLINTIAN=<lintian> -P CheckLintian.cmake
# Makes the tree's .deb in a scratch folder and holds it to Debian's policy
# as lintian checks it: any error or warning fails; the notes it prints
# (info) are shown, with the dependencies dpkg-shlibdeps found.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} -E chdir ${BUILD_DIR} ${CPACK} -G DEB -B ${WORK_DIR}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
set(package ${WORK_DIR}/${PACKAGE})
if(NOT status EQUAL 0 OR NOT EXISTS ${package})
  message(FATAL_ERROR "cpack -G DEB in ${BUILD_DIR} (status ${status}) made no ${PACKAGE}:\n${output}")
endif()
execute_process(COMMAND ${DPKG_DEB} -f ${package} Depends OUTPUT_VARIABLE depends
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "${PACKAGE}: Depends: ${depends}")
execute_process(COMMAND ${LINTIAN} --fail-on error,warning --display-info --color never ${package}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "lintian ${PACKAGE} (status ${status}):\n${output}")
endif()
message(STATUS "lintian ${PACKAGE}: no error, no warning\n${output}")
