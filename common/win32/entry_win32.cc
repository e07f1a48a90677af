// The process entry on Windows: wmain (linked with -municode), so that the
// arguments come as the UTF-16 the console gave, not in the ANSI code page.
// mingw-w64's start-up code expands no wildcards, as CRT_glob.o is not linked.
#include "common/console.h"
#include "common/entry.h"

int wmain(int argc, wchar_t* argv[]) {
  SysStart();
  const int status = ToolMain(argc, argv);
  console::Finish();
  return status;
}
