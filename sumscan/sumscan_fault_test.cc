// sumscan under system-call fault injection: each openat, read, write and
// close of a run over a file of several read chunks is made to fail in
// turn. A fault ends in status 2 or 3, or changes nothing: never a check
// word over part of the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/fault_injection.h"

namespace {

using namespace std::string_literals;
using tooltest::ScratchDir;

class SumscanFaults : public testing::TestWithParam<std::string> {};

TEST_P(SumscanFaults, EveryCallFailedInTurn) {
  if (const auto why = tooltest::FaultInjectionUnavailable()) GTEST_SKIP() << "no fault injection: " << *why;
  const std::string syscall = GetParam();
  const tooltest::FaultJob job{.exe_variable = "SUMSCAN_EXE",
                               .default_exe = SUMSCAN_EXE,
                               .args = {"input.bin"},
                               .setup =
                                   [](const ScratchDir& dir) {
                                     // 4 reads, the last short.
                                     dir.Write("input.bin", tooltest::Pattern((3 << 20) + 1000));
                                   },
                               .result_file = "",
                               .first_own_path = "input.bin",
                               .failure_statuses = {2, 3}};
  const tooltest::FaultTally tally = tooltest::InjectEachAndTally(job, "sumscan 3MiB", syscall);
  EXPECT_GT(tally.calls, 0);
  for (const std::string& violation : tally.violations) ADD_FAILURE() << violation;
}

INSTANTIATE_TEST_SUITE_P(Calls, SumscanFaults, testing::Values("openat"s, "read"s, "write"s, "close"s),
                         [](const auto& param_info) { return param_info.param; });

}  // namespace
