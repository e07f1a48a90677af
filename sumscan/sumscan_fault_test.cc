// sumscan under system-call fault injection: each call of a kind is made to
// fail in turn, over a file that is read (below the size from which files
// are mapped) and over one that is mapped in several windows. What a fault
// must leave follows from what the call was on: the input that cannot be
// opened (status 2) or read (status 3), a mapping that is read instead, the
// console that cannot be written (status 3); a signal (EINTR) changes
// nothing. Never a check word over part of the file. Then a file cut short
// while it is mapped.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/posix/read_sizes.h"
#include "testsupport/expected_messages.h"
#include "testsupport/fault_injection.h"

namespace {

using namespace std::string_literals;
using tooltest::Expected;
using tooltest::ScratchDir;
using tooltest::TracedCall;

// Files from the threshold on are mapped in windows; after a window that
// came in small pages of the file cache, the next window's length is read
// (common/posix/system_posix.cc).
using posix::kMapThreshold;
using posix::kMapWindow;

constexpr char kInput[] = "input.bin";

std::optional<Expected> Expect(const TracedCall& call, const std::string& error, const tooltest::RunResult& fault_free) {
  const auto failure = [](int status, std::string out) { return Expected{.status = status, .out = std::move(out)}; };
  // Every call that a signal interrupts is made again, and a close is done
  // whatever it reports.
  if (error == "EINTR") return tooltest::Unchanged(fault_free);
  const std::string& s = call.syscall;
  if (call.file == tooltest::kStandardOutput) {
    if (s != "write") return std::nullopt;
    std::string lost = fault_free.out;
    lost.erase(call.console_offset, call.size);
    return failure(3, lost);
  }
  if (call.file != kInput) return std::nullopt;
  if (s == "openat") return failure(2, tooltest::CannotOpen(kInput));
  if (s == "read" || s == "pread64") return failure(3, tooltest::CannotRead(kInput));
  // A window that cannot be mapped is read instead; advice and unmapping
  // change nothing of the word, nor does a failed close of the input.
  if (s == "mmap" || s == "madvise" || s == "munmap" || s == "close") return tooltest::Unchanged(fault_free);
  return std::nullopt;
}

// The file is written in pages of 4 KiB, so that a mapped job takes both
// ways: a window, the next 4 MiB read, and its last part mapped again.
tooltest::FaultJob Job(std::size_t size) {
  return {.exe_variable = "SUMSCAN_EXE",
          .default_exe = SUMSCAN_EXE,
          .args = {kInput},
          .setup = [size](const ScratchDir& dir) { dir.WriteInPieces(kInput, tooltest::Pattern(size), 4096); },
          .output = "",
          .first_own_path = kInput,
          .status = 0,
          .expect = Expect};
}

struct FaultCase {
  const char* job;  // "read" or "mapped"
  const char* syscall;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.job << " " << c.syscall; }

class SumscanFaults : public testing::TestWithParam<FaultCase> {};

TEST_P(SumscanFaults, EveryCallFailedInTurn) {
  if (const auto why = tooltest::FaultInjectionUnavailable()) GTEST_SKIP() << "no fault injection: " << *why;
  const FaultCase& c = GetParam();
  const bool mapped = c.job == "mapped"s;
  // Read: one chunk, up to the size the file had when opened. Mapped: two
  // windows' worth and a short window.
  const std::size_t size = mapped ? 2 * kMapWindow + 1000 : kMapThreshold - 1000;
  const tooltest::FaultTally tally =
      tooltest::InjectEachAndTally(Job(size), "sumscan " + std::string(c.job) + " " + std::to_string(size), c.syscall);
  EXPECT_GT(tally.calls, 0);
  // A window that cannot be mapped is read instead, to the same word.
  if (mapped && c.syscall == "mmap"s) {
    EXPECT_GT(tally.identical, 0);
  }
  for (const std::string& violation : tally.violations) ADD_FAILURE() << violation;
}

INSTANTIATE_TEST_SUITE_P(Calls, SumscanFaults,
                         testing::Values(FaultCase{"read", "openat"},
                                         FaultCase{"read", "read"},
                                         FaultCase{"read", "write"},
                                         FaultCase{"read", "close"},
                                         FaultCase{"mapped", "mmap"},
                                         FaultCase{"mapped", "madvise"},
                                         FaultCase{"mapped", "munmap"},
                                         FaultCase{"mapped", "pread64"},
                                         FaultCase{"mapped", "write"},
                                         FaultCase{"mapped", "close"}),
                         [](const auto& param_info) {
                           return std::string(param_info.param.job) + "_" + param_info.param.syscall;
                         });

// A read may return less than it was asked (FUSE, NFS, a signal): with
// every read of the file made short, the word is the one whole reads give.
TEST(SumscanShortCalls, WordAsWithWholeReads) {
  if (const auto why = tooltest::ShortCallsUnavailable("SUMSCAN_EXE")) GTEST_SKIP() << *why;
  for (const std::string& violation : tooltest::CompareWithShortCalls(Job(kMapThreshold - 1000), "read")) {
    ADD_FAILURE() << violation;
  }
}

// True once some process has `path` mapped: a line of its /proc/PID/maps
// ends with the name.
bool SomeProcessMaps(const std::string& path) {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
    std::ifstream maps(entry.path() / "maps");
    for (std::string line; std::getline(maps, line);) {
      if (line.size() > path.size() && line.ends_with(path) && line[line.size() - path.size() - 1] == ' ') return true;
    }
  }
  return false;
}

// A file cut short while sumscan has it mapped: the pages past the new end
// can no longer be read. The first window's madvise is held for 3 s, the
// file is truncated meanwhile, and sumscan must end as for a failed read.
TEST(SumscanMapped, FileCutShortWhileMappedIsAReadError) {
  if (const auto why = tooltest::FaultInjectionUnavailable()) GTEST_SKIP() << "no fault injection: " << *why;
  ScratchDir dir;
  dir.Write("input.bin", tooltest::Pattern(3 * kMapWindow));
  const std::string input = std::filesystem::canonical(dir / "input.bin").string();
  std::atomic<bool> done = false, truncated = false;
  std::thread cutter([&] {
    while (!done && !SomeProcessMaps(input)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    truncated = !done && truncate(input.c_str(), 1000123) == 0;
  });
  const tooltest::RunResult run =
      tooltest::RunTool("SUMSCAN_EXE", SUMSCAN_EXE, {"input.bin"},
                        {.cwd = dir.path(),
                         .prefix = {"strace", "-qq", "-o", "/dev/null", "-e", "trace=madvise", "-e",
                                    "inject=madvise:delay_exit=3000000:when=1", "--"}});
  done = true;
  cutter.join();
  ASSERT_TRUE(truncated) << "sumscan ended before it mapped the file";
  EXPECT_EQ(run.out, tooltest::CannotRead(kInput));
  EXPECT_EQ(run.status, 3);
}

}  // namespace
