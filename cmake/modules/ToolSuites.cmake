# The end-to-end cases run against other builds of the tools too: a Windows
# build under Wine, a cross build under qemu-user, a static build, a DOS
# build in DOSBox. The test
# binaries are always the host's own; only the tools they start differ. Each
# such build is a "suite": its cases are registered again as
# "<suite>.<case>" with the label <suite>, and a suite adds wiring, never a
# second copy of the tests.
#
#   tool_suite(NAME DIR build_tree [SUFFIX .exe] [LAUNCHER command...]
#              [NEWLINE crlf] [SYSTEM windows|dos] [ENVIRONMENT VAR=value...]
#              [FIXTURE name] [PROGRAMS tool_path...])
#     declares a suite (call it before the tool directories are added);
#     SYSTEM names the system the build is for, where its file names follow
#     other rules than Linux's (the harness's TOOL_SYSTEM); PROGRAMS lists
#     the programs of its build tree that cases may run, when they are not
#     the two tools, romweld/romweld and sumscan/sumscan;
#   add_tool_suites(target exe_variable tool_path [FILTER pattern])
#     registers the cases of test binary `target` in every declared suite
#     that has the program tool_path; `exe_variable` points the harness at
#     DIR/tool_path SUFFIX, and FILTER, a gtest filter, keeps only the cases
#     that run the tool;
#   add_tool_test(target tool exe_variable tool_path [FILTER pattern] sources...)
#     builds the end-to-end test binary `target` of the tool target `tool`
#     and registers its cases for this build and every suite.

# The locales the cases run under (cmake/scripts/TestLocales.cmake): one
# setup test says which the host lacks before the cases run, and fails for
# it with REQUIRE_TEST_LOCALES (on under CI, whose jobs generate them).
if(NOT CMAKE_CROSSCOMPILING)
  set(require_locales OFF)
  if("$ENV{CI}")
    set(require_locales ON)
  endif()
  option(REQUIRE_TEST_LOCALES "Fail the tests' setup where the host lacks a locale of the cases" ${require_locales})
  add_test(NAME locales
    COMMAND ${CMAKE_COMMAND} -DREQUIRED=${REQUIRE_TEST_LOCALES} -P ${PROJECT_SOURCE_DIR}/cmake/scripts/TestLocales.cmake)
  set_tests_properties(locales PROPERTIES FIXTURES_SETUP test_locales SKIP_REGULAR_EXPRESSION "(^|\n)Skipped: ")
  set(TOOL_TEST_FIXTURES test_locales)
endif()

function(tool_suite name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DIR;SUFFIX;NEWLINE;SYSTEM;FIXTURE" "LAUNCHER;ENVIRONMENT;PROGRAMS")
  if(NOT arg_DIR)
    message(FATAL_ERROR "tool_suite(${name}): DIR is required")
  endif()
  if(NOT arg_PROGRAMS)
    set(arg_PROGRAMS romweld/romweld sumscan/sumscan)
  endif()
  set_property(GLOBAL APPEND PROPERTY TOOL_SUITES ${name})
  foreach(key DIR SUFFIX NEWLINE SYSTEM FIXTURE LAUNCHER ENVIRONMENT PROGRAMS)
    set_property(GLOBAL PROPERTY TOOL_SUITE_${name}_${key} "${arg_${key}}")
  endforeach()
endfunction()

function(add_tool_suites target exe_variable tool_path)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "FILTER" "")
  if(NOT arg_FILTER)
    set(arg_FILTER "*")
  endif()
  get_property(suites GLOBAL PROPERTY TOOL_SUITES)
  foreach(suite IN LISTS suites)
    foreach(key DIR SUFFIX NEWLINE SYSTEM FIXTURE LAUNCHER ENVIRONMENT PROGRAMS)
      get_property(${key} GLOBAL PROPERTY TOOL_SUITE_${suite}_${key})
    endforeach()
    if(NOT tool_path IN_LIST PROGRAMS)
      continue()
    endif()
    set(exe "${DIR}/${tool_path}${SUFFIX}")
    if(NOT EXISTS "${exe}")
      message(WARNING "${exe} is missing: build it before running the ${suite} tests")
    endif()
    gtest_discover_tests(${target}
      TEST_FILTER "${arg_FILTER}"
      TEST_PREFIX "${suite}."
      TEST_LIST ${target}_${suite}_tests
      DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS ${suite})
    # gtest_discover_tests splits every list it is given into properties, so
    # the environment and the fixtures, lists, are set by a file that CTest
    # reads after the discovered tests. The launcher is one space-separated
    # word list.
    set(fixtures ${FIXTURE} ${TOOL_TEST_FIXTURES})
    string(JOIN " " launcher ${LAUNCHER})
    set(environment ${ENVIRONMENT} "${exe_variable}=${exe}" "TOOL_LAUNCHER=${launcher}")
    if(NEWLINE)
      list(APPEND environment "TOOL_NEWLINE=${NEWLINE}")
    endif()
    if(SYSTEM)
      list(APPEND environment "TOOL_SYSTEM=${SYSTEM}")
    endif()
    set(env_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_${suite}_environment.cmake")
    file(WRITE "${env_file}"
      "if(${target}_${suite}_tests)\n"
      "  set_tests_properties(\${${target}_${suite}_tests} PROPERTIES ENVIRONMENT [==[${environment}]==]\n"
      "                      FIXTURES_REQUIRED [==[${fixtures}]==])\n"
      "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${env_file}")
  endforeach()
endfunction()

function(add_tool_test target tool exe_variable tool_path)
  cmake_parse_arguments(PARSE_ARGV 4 arg "" "FILTER" "")
  add_executable(${target} ${arg_UNPARSED_ARGUMENTS})
  target_link_libraries(${target} PRIVATE tooltest)
  target_compile_definitions(${target} PRIVATE ${exe_variable}="$<TARGET_FILE:${tool}>")
  add_dependencies(${target} ${tool})
  # Every case starts the tool: a cross build only compiles them (see
  # CMakeLists.txt).
  if(NOT CMAKE_CROSSCOMPILING)
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES FIXTURES_REQUIRED ${TOOL_TEST_FIXTURES})
  endif()
  if(arg_FILTER)
    add_tool_suites(${target} ${exe_variable} ${tool_path} FILTER "${arg_FILTER}")
  else()
    add_tool_suites(${target} ${exe_variable} ${tool_path})
  endif()
endfunction()

# Registers <prefix>.<page> for each tool's manuals: testsupport/<script>
# PAGE TOOL.EXE, the tool from the build `dir`, and for romweld the host
# romweld as well, whose image the example's must equal. The tests' names
# go to <prefix>_tests, for their properties.
#   manual_example_tests(prefix script dir)
function(manual_example_tests prefix script dir)
  set(tests)
  foreach(page sumscan.1 sumscan.ru.1 romweld.1 romweld.ru.1)
    string(REGEX REPLACE "\\..*" "" tool ${page})
    set(host_tool)
    if(tool STREQUAL "romweld")
      set(host_tool $<TARGET_FILE:romweld>)
    endif()
    add_test(NAME ${prefix}.${page}
      COMMAND ${PROJECT_SOURCE_DIR}/testsupport/${script} ${PROJECT_SOURCE_DIR}/${tool}/${page}
              ${dir}/${tool}/${tool}.exe ${host_tool})
    list(APPEND tests ${prefix}.${page})
  endforeach()
  set(${prefix}_tests ${tests} PARENT_SCOPE)
endfunction()
