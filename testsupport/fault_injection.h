// System-call fault injection: a tool's job is run under strace once without
// faults, then once for each call of a given kind with that one call failed.
// Every faulted run must either report a failure with a documented non-zero
// status or give exactly the fault-free result.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "testsupport/tool_run.h"

namespace tooltest {

struct FaultJob {
  const char* exe_variable;
  const char* default_exe;
  std::vector<std::string> args;
  std::function<void(const ScratchDir&)> setup;  // the job's files
  std::string result_file;         // compared with stdout and status; empty: none
  std::string kept_file = "";      // must stay as it was in every run, whatever the status; empty: none
  std::string first_own_path;      // the first file the tool itself opens
  std::vector<int> failure_statuses;  // documented statuses of a reported failure
};

struct FaultTally {
  int calls = 0;        // calls of the kind in the fault-free run
  int injected = 0;     // faulted runs
  int identical = 0;    // ... that gave exactly the fault-free result
  int reported = 0;     // ... that ended with a documented failure status
  int loader = 0;       // ... refused (127) or aborted by the dynamic loader before the tool ran
  std::vector<std::string> violations;
};

// Why strace cannot be used here (not installed, no ptrace permission, an
// emulator or sanitizer runtime in the way); nullopt when it can.
std::optional<std::string> FaultInjectionUnavailable();

// Fails each `syscall` call of the job in turn with each of `errnos`.
FaultTally InjectEach(const FaultJob& job, const std::string& syscall, const std::vector<std::string>& errnos);

// The errors each kind of call is failed with: a refused or exhausted
// open, a read or close that fails, a write that fails or finds no room, a
// mapping refused for want of memory, advice or an unmapping refused.
std::vector<std::string> ErrnosFor(const std::string& syscall);

// InjectEach with ErrnosFor(syscall), its tally printed as one line named
// `label` and, when FAULT_TALLY_FILE names a file, added to that file (CI
// shows the tallies of a whole run from it).
FaultTally InjectEachAndTally(const FaultJob& job, const std::string& label, const std::string& syscall);

}  // namespace tooltest
