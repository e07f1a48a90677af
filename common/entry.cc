// The process entry of both tools on every system: the back end readies the
// standard streams and gives the command line in its own characters, the
// tool runs, and the console is finished before the tool's status ends the
// process.
#include "common/console.h"
#include "common/entry.h"

int main(int argc, char* argv[]) {
  SysStart();
  SysChar** arguments = SysArguments(argc, argv);
  const int status = ToolMain(argc, arguments);
  console::Finish();
  return status;
}
