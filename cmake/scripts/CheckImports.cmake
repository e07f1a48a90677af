# cmake -DOBJDUMP=<objdump> -DPROGRAM=<file.exe> -DEXPECTED=<dll;...> -P CheckImports.cmake
# Fails unless the DLLs the Windows program imports are exactly EXPECTED (in
# any order, case as the import table has it): linked statically, it needs
# nothing but the DLLs that every Windows has.
execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} RESULT_VARIABLE status OUTPUT_VARIABLE headers ERROR_VARIABLE messages)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${PROGRAM} (status ${status}):\n${messages}")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]+" lines "${headers}")
list(TRANSFORM lines REPLACE "^DLL Name: " "")
list(SORT lines)
set(expected ${EXPECTED})
list(SORT expected)
if(NOT "${lines}" STREQUAL "${expected}")
  message(FATAL_ERROR "${PROGRAM} imports [${lines}], expected [${expected}]")
endif()
message(STATUS "${PROGRAM} imports [${lines}]")
