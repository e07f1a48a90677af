#include "testsupport/held_call.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace tooltest {

namespace {

namespace fs = std::filesystem;

// How long the call is held: far longer than what `during` takes, and than
// anything the tool does before the call.
constexpr int kHoldMicroseconds = 3'000'000;
// How long the tool must stay inside the call before it counts as held.
constexpr auto kSettled = std::chrono::milliseconds(300);
// Runs the hold may go unseen in before the test fails.
constexpr int kAttempts = 3;

// The number by which /proc/PID/syscall names a system call, -1 for one
// this table lacks.
long SyscallNumber(const std::string& name) {
  struct Entry {
    const char* name;
    long number;
  };
  static const Entry kTable[] = {
    {"read", SYS_read}, {"pread64", SYS_pread64}, {"write", SYS_write}, {"openat", SYS_openat},
#ifdef SYS_rename
    {"rename", SYS_rename},
#endif
  };
  for (const Entry& entry : kTable) {
    if (name == entry.name) return entry.number;
  }
  return -1;
}

// The descriptor a traced call's line names first, and the last part of
// its file's name ("read(5</tmp/x/boot.bin>, ..."); -1 when it names none.
long FirstDescriptor(const std::string& line, std::string& file) {
  const std::size_t open = line.find('(');
  if (open == std::string::npos) return -1;
  std::size_t end = open + 1;
  while (end < line.size() && line[end] >= '0' && line[end] <= '9') ++end;
  if (end == open + 1 || end >= line.size() || line[end] != '<') return -1;
  const std::size_t close = line.find('>', end);
  if (close == std::string::npos) return -1;
  file = fs::path(line.substr(end + 1, close - end - 1)).filename();
  return std::stol(line.substr(open + 1, end - open - 1));
}

// The traced process whose current folder is `dir` and whose program is
// not strace: the tool, not strace, nor the children strace starts to try
// out ptrace.
std::optional<long> TracedProcessIn(const fs::path& dir) {
  std::error_code error;
  const fs::path wanted = fs::canonical(dir, error);
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string pid = entry.path().filename();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code ignored;
    if (fs::read_symlink(entry.path() / "cwd", ignored) != wanted) continue;
    if (fs::read_symlink(entry.path() / "exe", ignored).filename() == "strace") continue;
    std::ifstream status(entry.path() / "status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("TracerPid:", 0) == 0 && std::stol(line.substr(10)) != 0) return std::stol(pid);
    }
  }
  return std::nullopt;
}

// Whether process `pid` is inside system call `number` on descriptor `fd`
// open on a file of that name (any call of the number, when -1).
bool InsideCall(long pid, long number, long fd, const std::string& file) {
  const fs::path proc = "/proc/" + std::to_string(pid);
  std::ifstream in(proc / "syscall");
  std::string first, arg;
  if (!(in >> first >> arg) || first.find_first_not_of("0123456789") != std::string::npos) return false;
  if (std::stol(first) != number) return false;
  if (fd < 0) return true;
  std::error_code ignored;
  return std::stol(arg, nullptr, 16) == fd &&
         fs::read_symlink(proc / "fd" / std::to_string(fd), ignored).filename() == file;
}

// One run with call `index` of its kind held, `during` run while it is.
HeldCallResult RunHeldOnce(const HeldCallJob& job, const ScratchDir& dir, long number, int index, long fd,
                           const std::string& file) {
  job.setup(dir);
  std::atomic<bool> done = false, held = false;
  // strace stops the tool at every call of the kind it traces, if only for
  // a moment: the held call is the one the tool stays inside, for longer
  // than any other takes.
  std::thread watcher([&] {
    std::optional<long> pid;
    auto inside_since = std::chrono::steady_clock::time_point::max();
    while (!done) {
      if (!pid || !fs::exists("/proc/" + std::to_string(*pid))) pid = TracedProcessIn(dir.path());
      const auto now = std::chrono::steady_clock::now();
      if (!pid || !InsideCall(*pid, number, fd, file)) {
        inside_since = std::chrono::steady_clock::time_point::max();
      } else if (inside_since == std::chrono::steady_clock::time_point::max()) {
        inside_since = now;
      } else if (now - inside_since >= kSettled) {
        job.during(dir);
        held = true;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  const std::string hold =
      "inject=" + job.syscall + ":delay_enter=" + std::to_string(kHoldMicroseconds) + ":when=" + std::to_string(index);
  HeldCallResult result;
  result.run = RunTool(job.exe_variable, job.default_exe, job.args,
                       {.cwd = dir.path(),
                        .prefix = {"strace", "-qq", "-o", "/dev/null", "-e", "trace=" + job.syscall, "-e", hold, "--"}});
  done = true;
  watcher.join();
  result.held = held;
  return result;
}

}  // namespace

std::optional<HeldCallResult> RunHolding(const HeldCallJob& job, const ScratchDir& dir, std::string& why) {
  const long number = SyscallNumber(job.syscall);
  if (number < 0) {
    why = "no system call number known for " + job.syscall;
    return std::nullopt;
  }
  // The first run, traced: which call of its kind it is, and on what.
  int index = 0;
  long fd = -1;
  std::string file;
  {
    ScratchDir probe;
    job.setup(probe);
    ScratchDir logs;
    const std::string log = (logs / "trace.log").string();
    RunTool(job.exe_variable, job.default_exe, job.args,
            {.cwd = probe.path(), .prefix = {"strace", "-qq", "-y", "-o", log, "-e", "trace=" + job.syscall, "--"}});
    std::ifstream in(log);
    // A copy: a picker may count lines, and must start from none each time.
    auto is_it = job.is_it;
    int calls = 0;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind(job.syscall + "(", 0) != 0) continue;
      ++calls;
      if (is_it(line)) {
        index = calls;
        fd = FirstDescriptor(line, file);
        break;
      }
    }
  }
  if (index == 0) {
    why = "the traced run made no such " + job.syscall + " call";
    return std::nullopt;
  }

  // Now and then (a few runs in a thousand on a loaded machine) the watcher
  // misses a call that strace did hold; such a run shows nothing about the
  // tool, so it is made again in an emptied folder.
  HeldCallResult result;
  for (int attempt = 0; attempt < kAttempts && !result.held; ++attempt) {
    for (const auto& entry : fs::directory_iterator(dir.path())) fs::remove_all(entry.path());
    result = RunHeldOnce(job, dir, number, index, fd, file);
  }
  return result;
}

}  // namespace tooltest
