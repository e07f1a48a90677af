// romweld under system-call fault injection: every openat, read, write and
// close of a typical job, a failing job and a refused one fails in turn. A
// fault either ends in a reported failure (status 1 to 4) or changes
// nothing: never status 0 with another image or another output.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "testsupport/fault_injection.h"

namespace {

using namespace std::string_literals;
using tooltest::FaultJob;
using tooltest::ScratchDir;

using tooltest::Pattern;

// Blocks larger than a stream buffer, so that each is read in several calls.
void WriteBlocks(const ScratchDir& dir) {
  dir.Write("boot.bin", Pattern(5000, 1));
  dir.Write("main.bin", Pattern(9000, 2));
}

FaultJob Job(std::string ini, std::string result_file = "image.bin", std::string kept_file = "") {
  return FaultJob{.exe_variable = "ROMWELD_EXE",
                  .default_exe = ROMWELD_EXE,
                  .args = {},
                  .setup =
                      [ini](const ScratchDir& dir) {
                        dir.Write("romweld.ini", ini);
                        WriteBlocks(dir);
                      },
                  .result_file = result_file,
                  .kept_file = kept_file,
                  .first_own_path = "romweld.ini",
                  .failure_statuses = {1, 2, 3, 4}};
}

const std::string kHeader = "OUTNAME:\nimage.bin\nHideAreaBegin:\n7F00h\nHideAreaEnd:\n7FFFh\n";

struct NamedJob {
  const char* name;
  FaultJob job;
};

const std::vector<NamedJob>& Jobs() {
  static const std::vector<NamedJob> jobs = {
      {"Typical", Job(kHeader + "AT 0000h\nboot.bin\nAT 7000h\nmain.bin\n")},
      // Status 4 with messages: a malformed address, then a missing block.
      {"Failing", Job(kHeader + "AT 0000h\nboot.bin\nAT 1x00h\nAT 4000h\nnone.bin\nAT 7000h\nmain.bin\n")},
      // Refused with status 2; no fault may let the image overwrite it.
      {"OutputIsTheConfiguration", Job("OUTNAME:\nromweld.ini\nAT 0000h\nboot.bin\n", "romweld.ini", "romweld.ini")},
      // Refused with status 2: no fault may let the image replace the block.
      {"OutputIsABlock",
       Job("OUTNAME:\nmain.bin\nAT 0000h\nboot.bin\nAT 7000h\nmain.bin\n", "main.bin", "main.bin")},
  };
  return jobs;
}

class RomweldFaults : public testing::TestWithParam<std::tuple<std::size_t, std::string>> {};

TEST_P(RomweldFaults, EveryCallFailedInTurn) {
  if (const auto why = tooltest::FaultInjectionUnavailable()) GTEST_SKIP() << "no fault injection: " << *why;
  const auto& [index, syscall] = GetParam();
  const NamedJob& job = Jobs()[index];
  const tooltest::FaultTally tally =
      tooltest::InjectEachAndTally(job.job, std::string("romweld ") + job.name, syscall);
  EXPECT_GT(tally.calls, 0);
  for (const std::string& violation : tally.violations) ADD_FAILURE() << violation;
}

INSTANTIATE_TEST_SUITE_P(Jobs, RomweldFaults,
                         testing::Combine(testing::Range<std::size_t>(0, Jobs().size()),
                                          testing::Values("openat"s, "read"s, "write"s, "close"s)),
                         [](const auto& param_info) {
                           return std::string(Jobs()[std::get<0>(param_info.param)].name) + "_" +
                                  std::get<1>(param_info.param);
                         });

}  // namespace
