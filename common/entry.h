// Each tool's main program, called by the system's entry point (in the back
// end) with the command line as the system gives it: the program's name
// first, then the arguments. The entry point finishes the console after it
// returns, and its result is the exit status.
#pragma once

#include "common/system.h"

int ToolMain(int argc, SysChar* argv[]);
