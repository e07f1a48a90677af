// A tool run under strace with one of its system calls held at its entry,
// so that a test can change files at that very moment: a race made
// deterministic. The call is picked from a first run's trace (strace -y,
// which names the file behind each descriptor), so no call number is
// written into a test.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "testsupport/tool_run.h"

namespace tooltest {

struct HeldCallJob {
  const char* exe_variable;
  const char* default_exe;
  std::vector<std::string> args;
  std::function<void(const ScratchDir&)> setup;  // the job's files, made afresh for each run
  std::string syscall;                           // "read", "pread64", "rename", ...
  // Picks the call to hold among the trace's lines of that system call,
  // for example the first read of one file: `line.find("/boot.bin>") != npos`.
  std::function<bool(const std::string& line)> is_it;
  // Runs while the call is held, in the run's folder.
  std::function<void(const ScratchDir&)> during;
};

struct HeldCallResult {
  RunResult run;
  bool held = false;  // `during` ran while the call was held
};

// Runs the job traced, to find the call, then with that call held
// for a few seconds while `during` runs (again, up to three times, when the
// hold went unseen). `dir` is the held run's folder,
// for the test to look at afterwards. Nullopt with `why` set when the call
// was not in the trace.
std::optional<HeldCallResult> RunHolding(const HeldCallJob& job, const ScratchDir& dir, std::string& why);

}  // namespace tooltest
