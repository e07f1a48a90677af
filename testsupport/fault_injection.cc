#include "testsupport/fault_injection.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "testsupport/sanitized.h"

namespace tooltest {

namespace {

struct Result {
  RunResult run;
  std::optional<std::string> file;
  std::optional<std::string> kept;  // the kept file as the run left it
  bool operator==(const Result& other) const {
    return run.out == other.run.out && run.status == other.run.status && file == other.file;
  }
};

Result RunJob(const FaultJob& job, const std::vector<std::string>& strace_args) {
  ScratchDir dir;
  job.setup(dir);
  std::vector<std::string> prefix = {"strace", "-qq"};
  prefix.insert(prefix.end(), strace_args.begin(), strace_args.end());
  prefix.emplace_back("--");
  Result result;
  result.run = RunTool(job.exe_variable, job.default_exe, job.args, {.cwd = dir.path(), .prefix = prefix});
  if (!job.result_file.empty() && dir.Exists(job.result_file)) result.file = dir.Read(job.result_file);
  if (!job.kept_file.empty() && dir.Exists(job.kept_file)) result.kept = dir.Read(job.kept_file);
  return result;
}

bool IsCall(const std::string& line, const std::string& syscall) { return line.rfind(syscall + "(", 0) == 0; }

}  // namespace

std::optional<std::string> FaultInjectionUnavailable() {
  if (UnderLauncher()) return "the tools run under an emulator";
  // Failing the sanitizer runtime's calls would test the runtime, not the tool.
  if (kSanitized) return "the sanitizer runtime's own system calls would be failed too";
  const RunResult probe = RunTool("STRACE_EXE", "strace", {"-qq", "-o", "/dev/null", "--", "true"}, {});
  if (probe.status == 127) return "strace is not installed";
  if (probe.status != 0) return "strace cannot trace here (no ptrace permission?)";
  return std::nullopt;
}

FaultTally InjectEach(const FaultJob& job, const std::string& syscall, const std::vector<std::string>& errnos) {
  FaultTally tally;
  // The fault-free run, traced to count the calls. Calls made before the
  // tool opens its first own file belong to the dynamic loader.
  ScratchDir logs;
  const std::string log = (logs / "trace.log").string();
  const Result expected = RunJob(job, {"-o", log, "-e", "trace=openat," + syscall});
  int loader_calls = -1;
  {
    std::ifstream in(log);
    const std::string own_open = "openat(AT_FDCWD, \"" + job.first_own_path + "\"";
    for (std::string line; std::getline(in, line);) {
      if (loader_calls < 0 && line.rfind(own_open, 0) == 0) loader_calls = tally.calls;
      if (IsCall(line, syscall)) ++tally.calls;
    }
  }
  if (loader_calls < 0) tally.violations.push_back("the fault-free run never opened " + job.first_own_path);

  for (const std::string& error : errnos) {
    for (int n = 1; n <= tally.calls; ++n) {
      const std::string fault = syscall + ":error=" + error + ":when=" + std::to_string(n);
      const Result got = RunJob(job, {"-o", "/dev/null", "-e", "trace=" + syscall, "-e", "inject=" + fault});
      ++tally.injected;
      const auto& statuses = job.failure_statuses;
      if (got.kept != expected.kept) {
        tally.violations.push_back(fault + ": " + job.kept_file + " was changed (status " +
                                   std::to_string(got.run.status) + ")");
      } else if (got == expected) {
        ++tally.identical;
      } else if (std::find(statuses.begin(), statuses.end(), got.run.status) != statuses.end()) {
        ++tally.reported;
      } else if ((got.run.status == 127 || got.run.status == -1) && got.run.out.empty() && n <= loader_calls) {
        // The loader gives up with 127, or, when it cannot set up the
        // first thread, aborts.
        ++tally.loader;
      } else {
        std::ostringstream what;
        what << fault << ": status " << got.run.status << " (fault-free " << expected.run.status << "), stdout "
             << (got.run.out == expected.run.out ? "same" : "differs") << ", result file "
             << (got.file == expected.file ? "same" : "differs");
        tally.violations.push_back(what.str());
      }
    }
  }
  return tally;
}

std::vector<std::string> ErrnosFor(const std::string& syscall) {
  if (syscall == "openat") return {"EACCES", "EMFILE"};
  if (syscall == "write") return {"EIO", "ENOSPC"};
  if (syscall == "mmap") return {"ENOMEM"};
  if (syscall == "madvise" || syscall == "munmap") return {"EINVAL"};
  return {"EIO"};
}

FaultTally InjectEachAndTally(const FaultJob& job, const std::string& label, const std::string& syscall) {
  const FaultTally tally = InjectEach(job, syscall, ErrnosFor(syscall));
  std::ostringstream line;
  line << label << " " << syscall << ": " << tally.calls << " calls, " << tally.injected << " faults: "
       << tally.identical << " identical, " << tally.reported << " reported failures, " << tally.loader
       << " refused by the loader\n";
  std::cout << line.str();
  if (const char* file = std::getenv("FAULT_TALLY_FILE"); file != nullptr && *file != '\0') {
    std::ofstream(file, std::ios::app) << line.str();
  }
  return tally;
}

}  // namespace tooltest
