// romweld takes no arguments: anything on the command line is ignored, but
// for a first argument that asks for the usage text, which touches no file.
#include "common/console.h"
#include "common/entry.h"
#include "romweld/messages.h"
#include "romweld/romweld.h"

int ToolMain(int argc, SysChar* argv[]) {
  if (argc > 1 && IsHelpSwitch(argv[1])) {
    console::Print(messages::kUsage);
    return kUsageShown;
  }
  return RunRomweld();
}
