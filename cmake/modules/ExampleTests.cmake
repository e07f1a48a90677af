# The build recipes of examples/build/, each run in a scratch copy of
# examples/ by cmake/scripts/CheckRecipe.cmake (label examples):
#   recipe.make, recipe.sh     the Makefile and build.sh with this build's
#                              tools on PATH
#   wine.recipe.build.bat      build.bat under Wine's cmd, with the Windows
#                              build's .exe files (label wine)
#   dos.recipe.BUILD.BAT       dos/BUILD.BAT in DOSBox 0.74 and DOSBox-X,
#   dosx.recipe.BUILD.BAT      with the DOS build's programs (labels dos, dosx)
# build.ps1 runs nowhere here: no PowerShell.
# And examples: the command examples of the READMEs and man pages
# (testsupport/check_examples.py), run where python3 is found.
if(WIN32 OR CMAKE_CROSSCOMPILING)
  return()
endif()

set(recipe_script ${PROJECT_SOURCE_DIR}/cmake/scripts/CheckRecipe.cmake)
# recipe_test(<name> <labels> RECIPE <command...> [OPTIONS -D...])
function(recipe_test name labels)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "RECIPE;OPTIONS")
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} -DEXAMPLES=${PROJECT_SOURCE_DIR}/examples -DWORK_DIR=${PROJECT_BINARY_DIR}/recipe-test/${name}
            -DSUMSCAN=$<TARGET_FILE:sumscan> "-DRECIPE=${arg_RECIPE}" ${arg_OPTIONS} -P ${recipe_script})
  set_tests_properties(${name} PROPERTIES LABELS "${labels}")
endfunction()

set(tool_dirs "$<TARGET_FILE_DIR:romweld>;$<TARGET_FILE_DIR:sumscan>")
find_program(MAKE_PROGRAM NAMES make gmake)
if(MAKE_PROGRAM)
  recipe_test(recipe.make examples RECIPE ${MAKE_PROGRAM} -s -f build/Makefile
              OPTIONS "-DPATH_DIRS=${tool_dirs}" -DWARNINGS_RULE=ON)
else()
  message(STATUS "make not found: recipe.make is not registered")
endif()
recipe_test(recipe.sh examples RECIPE sh build/build.sh OPTIONS "-DPATH_DIRS=${tool_dirs}")

if(WINDOWS_BUILD_DIR)
  recipe_test(wine.recipe.build.bat wine RECIPE ${WINE_COMMAND} cmd /c build\\build.bat
              OPTIONS "-DTOOLS=${WINDOWS_BUILD_DIR}/romweld/romweld.exe$<SEMICOLON>${WINDOWS_BUILD_DIR}/sumscan/sumscan.exe")
  set_tests_properties(wine.recipe.build.bat PROPERTIES
    ENVIRONMENT "${WINE_TEST_ENVIRONMENT}" FIXTURES_REQUIRED wine_prefix)
endif()
if(DOS_BUILD_DIR)
  set(dos_tools "${DOS_BUILD_DIR}/romweld/romweld.exe$<SEMICOLON>${DOS_BUILD_DIR}/sumscan/sumscan.exe")
  recipe_test(dos.recipe.BUILD.BAT dos
              RECIPE ${PROJECT_SOURCE_DIR}/testsupport/dosbox_run.sh ${PROJECT_SOURCE_DIR}/examples/build/dos/BUILD.BAT
              OPTIONS "-DTOOLS=${dos_tools}" -DTOO_BIG=${DOS_BUILD_DIR}/romweld/romweld.exe)
  set_tests_properties(dos.recipe.BUILD.BAT PROPERTIES ENVIRONMENT "DOSBOX=${DOSBOX_PROGRAM};TOOL_EMULATOR=dosbox")
  recipe_test(dosx.recipe.BUILD.BAT dosx
              RECIPE ${PROJECT_SOURCE_DIR}/testsupport/dosbox_x_run.sh ${PROJECT_SOURCE_DIR}/examples/build/dos/BUILD.BAT
              OPTIONS "-DTOOLS=${dos_tools}" -DTOO_BIG=${DOS_BUILD_DIR}/romweld/romweld.exe)
  set_tests_properties(dosx.recipe.BUILD.BAT PROPERTIES ENVIRONMENT TOOL_EMULATOR=dosbox-x)
endif()

find_package(Python3 COMPONENTS Interpreter)
find_program(GROFF_PROGRAM groff)
if(Python3_Interpreter_FOUND)
  set(groff_option "")
  if(GROFF_PROGRAM)
    set(groff_option --groff ${GROFF_PROGRAM})
  endif()
  add_test(NAME examples
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/testsupport/check_examples.py --source ${PROJECT_SOURCE_DIR}
            --path $<TARGET_FILE_DIR:romweld> --path $<TARGET_FILE_DIR:sumscan> ${groff_option})
  set_tests_properties(examples PROPERTIES LABELS examples)
else()
  message(STATUS "python3 not found: the test examples is not registered")
endif()
