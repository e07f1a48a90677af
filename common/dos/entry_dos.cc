// The process entry on DOS: main, called by the start-up code (start.S and
// crt.cc) with the command tail's words, each its bytes.
#include "common/console.h"
#include "common/entry.h"

int main(int argc, char* argv[]) {
  SysStart();
  const int status = ToolMain(argc, argv);
  console::Finish();
  return status;
}
