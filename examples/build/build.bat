@echo off
rem Builds image.bin from romweld.ini in the current folder and prints its
rem check word, with romweld.exe and sumscan.exe on PATH. Ends with the
rem status of the tool that failed, so that a caller can test ERRORLEVEL;
rem the earlier image.bin then stays as it was. A warning (a malformed
rem line) ends with status 0 and the script goes on.
rem
rem The check word and some messages end with no newline: echo. puts
rem what follows on a line of its own.
romweld
if errorlevel 1 (
  echo.
  echo romweld failed with status %ERRORLEVEL%
  exit /b %ERRORLEVEL%
)
sumscan image.bin
if errorlevel 1 (
  echo.
  echo sumscan failed with status %ERRORLEVEL%
  exit /b %ERRORLEVEL%
)
echo.
