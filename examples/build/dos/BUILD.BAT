@echo off
rem Builds IMAGE.BIN from ROMWELD.INI in the current directory and writes
rem its check word to IMAGE.CRC, with ROMWELD.EXE and SUMSCAN.EXE in the
rem current directory or on PATH. Ends with ERRORLEVEL 1 or more when a
rem step failed, so that a batch file that CALLs it can test it; the
rem earlier IMAGE.BIN then stays as it was. A warning (a malformed line)
rem leaves ERRORLEVEL 0, and the build goes on.
rem
rem A program too big for the free memory is not run, and ERRORLEVEL keeps
rem the value it had (DOSBox prints nothing then). CHOICE (MS-DOS 6 and
rem later, FreeDOS, DOSBox), answered "y" from a file, sets ERRORLEVEL 2
rem before each tool, so that such a tool counts as failed.
echo y>BUILD.YES
choice /c:ny <BUILD.YES >nul
romweld
if errorlevel 1 goto failed
choice /c:ny <BUILD.YES >nul
sumscan image.bin >IMAGE.CRC
if errorlevel 1 goto failed
del BUILD.YES
type IMAGE.CRC
echo.
goto end
:failed
del BUILD.YES
echo.
echo Build failed.
:end
