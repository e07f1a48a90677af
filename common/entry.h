// Each tool's main program, called by the entry point (common/entry.cc) with
// the command line as the system gives it (SysArguments): the program's
// name first, then the arguments. The entry point finishes the console
// after it returns, and its result is the exit status.
#pragma once

#include "common/system.h"

int ToolMain(int argc, SysChar* argv[]);

// Whether a command-line argument asks for the usage text: "--help", and on
// systems whose programs take them, "/?".
inline bool IsHelpSwitch(const SysChar* argument) {
  const auto is = [argument](const char* text) {
    const SysChar* given = argument;
    for (; *text != '\0'; ++text, ++given) {
      if (*given != static_cast<SysChar>(*text)) return false;
    }
    return *given == SysChar{0};
  };
  return is("--help") || (kSysSlashSwitches && is("/?"));
}
