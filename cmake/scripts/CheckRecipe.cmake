# cmake -DEXAMPLES=<examples/> -DWORK_DIR=<scratch> -DSUMSCAN=<host sumscan>
#       -DRECIPE=<command;word;...> [-DPATH_DIRS=<dir;...>] [-DTOOLS=<file;...>]
#       [-DTOO_BIG=<DOS romweld.exe>] [-DWARNINGS_RULE=ON] -P CheckRecipe.cmake
# Runs one build recipe of examples/build/ in a copy of examples/, the tools
# first on PATH (PATH_DIRS) or copied beside romweld.ini (TOOLS), and holds
# it to what its comments promise:
#   - on the example it ends with status 0 and image.bin's check word is
#     CRC = B997 (read by the host's SUMSCAN);
#   - with an address error in romweld.ini it ends with a non-zero status
#     and leaves the earlier image.bin byte for byte; run again, it fails
#     again (a Makefile must not take the image as up to date);
#   - TOO_BIG, a DOS romweld.exe whose header asks for more memory than DOS
#     has, stands in for ROMWELD.EXE: the recipe must not pass on a status
#     that DOS left from before;
#   - WARNINGS_RULE (the Makefile): a malformed line passes the plain rule
#     and fails `make WARNINGS=error`, which leaves no image behind.
cmake_minimum_required(VERSION 3.25)

set(job ${WORK_DIR}/job)
file(REMOVE_RECURSE ${WORK_DIR})
file(COPY ${EXAMPLES}/ DESTINATION ${job})
foreach(tool IN LISTS TOOLS)
  file(COPY ${tool} DESTINATION ${job})
endforeach()
if(PATH_DIRS)
  list(JOIN PATH_DIRS ":" dirs)
  set(ENV{PATH} "${dirs}:$ENV{PATH}")
endif()
file(READ ${job}/romweld.ini configuration)

# Runs the recipe (with the extra words given) in the job folder; sets
# `status` and `output` in the caller.
function(run_recipe)
  execute_process(COMMAND ${RECIPE} ${ARGN} WORKING_DIRECTORY ${job}
                  RESULT_VARIABLE run_status OUTPUT_VARIABLE run_output ERROR_VARIABLE run_output)
  set(status "${run_status}" PARENT_SCOPE)
  set(output "${run_output}" PARENT_SCOPE)
endfunction()

function(fail what)
  list(JOIN RECIPE " " command)
  message(FATAL_ERROR "${command}: ${what}\nits output:\n${output}")
endfunction()

function(expect_image)
  execute_process(COMMAND ${SUMSCAN} image.bin WORKING_DIRECTORY ${job} OUTPUT_VARIABLE crc RESULT_VARIABLE crc_status)
  if(NOT crc_status EQUAL 0 OR NOT crc STREQUAL "CRC = B997")
    fail("${ARGV0}: image.bin gives \"${crc}\" (status ${crc_status}), not \"CRC = B997\"")
  endif()
endfunction()

run_recipe()
if(NOT status EQUAL 0)
  fail("status ${status} on the example, expected 0")
endif()
expect_image("on the example")
file(COPY_FILE ${job}/image.bin ${WORK_DIR}/earlier.bin)

# Runs the recipe, which must fail (`what` says with what) and keep the
# earlier image.
function(expect_failure what)
  run_recipe()
  if(status EQUAL 0)
    fail("status 0 ${what}, expected a failure")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${job}/image.bin ${WORK_DIR}/earlier.bin
                  RESULT_VARIABLE differs)
  if(differs)
    fail("the earlier image.bin is gone or changed after a failed run ${what}")
  endif()
endfunction()

# A block at 0000h after main.bin: an address error, status 4.
file(WRITE ${job}/romweld.ini "${configuration}AT 0000h\nboot.bin\n")
expect_failure("with an address error in romweld.ini")
expect_failure("with an address error in romweld.ini, run again")
file(WRITE ${job}/romweld.ini "${configuration}")

if(TOO_BIG)
  # The EXE header's minimum of extra paragraphs (offset 0Ah) set to FFFFh,
  # more than any DOS has, in the copy beside romweld.ini.
  file(COPY_FILE ${TOO_BIG} ${job}/romweld.exe)
  execute_process(COMMAND sh -c "printf '\\377\\377' | dd of=\"$0\" bs=1 seek=10 conv=notrunc 2>/dev/null"
                          ${job}/romweld.exe RESULT_VARIABLE patched)
  if(NOT patched EQUAL 0)
    message(FATAL_ERROR "could not patch ${job}/romweld.exe")
  endif()
  expect_failure("with a romweld.exe too big for memory")
endif()

if(WARNINGS_RULE)
  file(WRITE ${job}/romweld.ini "${configuration}Abc\n")
  run_recipe()
  if(NOT status EQUAL 0)
    fail("status ${status} with a warning, expected 0 from the plain rule")
  endif()
  expect_image("with a warning")
  file(TOUCH ${job}/romweld.ini)
  run_recipe(WARNINGS=error)
  if(status EQUAL 0)
    fail("status 0 from WARNINGS=error with a warning, expected a failure")
  endif()
  if(EXISTS ${job}/image.bin)
    fail("WARNINGS=error left image.bin after a warning, to be taken as up to date")
  endif()
endif()
message(STATUS "the recipe built the example and failed on an address error, keeping the earlier image")
