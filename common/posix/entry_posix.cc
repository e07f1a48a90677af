// The process entry on POSIX systems: the arguments are the system's bytes.
#include "common/console.h"
#include "common/entry.h"

int main(int argc, char* argv[]) {
  SysStart();
  const int status = ToolMain(argc, argv);
  console::Finish();
  return status;
}
