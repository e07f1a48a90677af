// romweld takes no arguments; anything on the command line is ignored.
#include "common/entry.h"
#include "romweld/romweld.h"

int ToolMain(int, SysChar*[]) { return RunRomweld(); }
