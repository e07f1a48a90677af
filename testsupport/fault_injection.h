// System-call fault injection: a tool's job is run under strace once without
// faults, then once for each call of a given kind with that one call failed.
// What a faulted run must leave (its status, its standard output and every
// file of its folder) is named by the job's oracle from what the failed call
// was on, as the fault-free trace shows it: never from call numbers, which
// move when a buffer size changes.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "testsupport/tool_run.h"

namespace tooltest {

// What TracedCall::file says for descriptor 1.
inline constexpr const char* kStandardOutput = "<stdout>";

// A call of the fault-free trace, as `strace -y` shows it.
struct TracedCall {
  std::string syscall;
  // The last part of the path the call was made on: its descriptor's (read,
  // write, close, fchmod, mmap...), the name it opens (openat), its first
  // name (rename, unlink), or the file a range was mapped from (madvise,
  // munmap). kStandardOutput for descriptor 1, empty when none is known.
  std::string file = "";
  int opening = 0;         // the openings of `file` made so far, an openat counting itself
  bool by_loader = false;  // made before the tool opened its first own file
  // A write to standard output: the bytes the earlier ones wrote, and its own.
  std::size_t console_offset = 0;
  std::size_t size = 0;
};

// What a faulted run must leave.
struct Expected {
  enum class Stdout {
    kExactly,    // `out`, byte for byte
    kGains,      // the fault-free stdout with the message `out` put in once: the run went on
    kStopsWith,  // a beginning of the fault-free stdout, then the message `out`: the run stopped there
  };
  enum class Output {
    kEarlier,      // as the job's setup left it, or absent as it was
    kAsFaultFree,  // as the fault-free run left it
    kBytes,        // `output_bytes`, with the earlier file's permission bits
  };
  int status = 0;
  Stdout stdout_is = Stdout::kExactly;
  std::string out = "";
  Output output = Output::kEarlier;
  std::string output_bytes = "";
  // The beginning of the name of a file that may be left beside the job's
  // own (a new file whose removal failed); empty: none may.
  std::string may_leave = "";
};

// The fault-free result, whatever the fault.
Expected Unchanged(const RunResult& fault_free);

// What a fault of `call` with `error` must leave; nullopt when the job
// expects no such call, which is then a violation.
using FaultOracle =
    std::function<std::optional<Expected>(const TracedCall& call, const std::string& error, const RunResult& fault_free)>;

struct FaultJob {
  const char* exe_variable;
  const char* default_exe;
  std::vector<std::string> args;
  std::function<void(const ScratchDir&)> setup;  // the job's files
  // The file the tool writes, of which Expected::output speaks; empty:
  // none. Every other file of the folder must stay as the setup left it,
  // and no file may be left beside them.
  std::string output;
  std::string first_own_path;  // the first file the tool itself opens
  int status;                  // of the fault-free run
  FaultOracle expect;
};

struct FaultTally {
  int calls = 0;        // calls of the kind in the fault-free run
  int injected = 0;     // faulted runs
  int identical = 0;    // ... that gave exactly the fault-free result, as expected
  int reported = 0;     // ... that gave the expected failure
  int loader = 0;       // ... refused (127) or aborted by the dynamic loader before the tool ran
  std::vector<std::string> violations;
};

// Why strace cannot be used here (not installed, no ptrace permission, an
// emulator or sanitizer runtime in the way); nullopt when it can.
std::optional<std::string> FaultInjectionUnavailable();

// Fails each `syscall` call of the job in turn with each of `errnos`. The
// fault-free run must give the job's status, leave every other file as it
// was, and keep an earlier output's permission bits.
FaultTally InjectEach(const FaultJob& job, const std::string& syscall, const std::vector<std::string>& errnos);

// The errors each kind of call is failed with: a refused or exhausted open,
// a read or close that fails, a write that fails or finds no room, a
// refused renaming, change of mode or removal, a mapping refused for want
// of memory, advice or an unmapping refused; and a signal (EINTR) for the
// calls that the tools make again after one, or take as done (close).
std::vector<std::string> ErrnosFor(const std::string& syscall);

// InjectEach with ErrnosFor(syscall), its tally printed as one line named
// `label` and, when FAULT_TALLY_FILE names a file, added to that file (CI
// shows the tallies of a whole run from it).
FaultTally InjectEachAndTally(const FaultJob& job, const std::string& label, const std::string& syscall);

// Short calls: a tool run with its reads or writes of regular files made
// short (testsupport/short_io.cc, preloaded). Why the tool of
// `exe_variable` cannot be run so: not this host's own dynamically linked
// build, or a sanitizer runtime in the way; nullopt when it can.
std::optional<std::string> ShortCallsUnavailable(const char* exe_variable);

// Runs the job as it is and with `calls` ("read", "write" or "read,write")
// short: what the second run leaves (its status, its standard output and
// every file of its folder) must be what the first left, and some call
// must have been made short. Returns the violations.
std::vector<std::string> CompareWithShortCalls(const FaultJob& job, const std::string& calls);

}  // namespace tooltest
