// romweld under system-call fault injection: every call of a kind in a
// typical job, a failing one and two refused ones fails in turn, each job
// over an earlier image. What a fault must leave follows from what the call
// was on: romweld.ini in which pass, a block, the earlier image, the new
// image file, or the console. A failure leaves the earlier image byte for
// byte, a signal (EINTR) changes nothing, and romweld.ini and the blocks
// never change.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "testsupport/expected_messages.h"
#include "testsupport/fault_injection.h"

namespace {

using tooltest::Cp866;
using tooltest::Expected;
using tooltest::Pattern;
using tooltest::ScratchDir;
using tooltest::TracedCall;

constexpr char kIni[] = "romweld.ini";
constexpr char kImage[] = "image.bin";
constexpr std::size_t kBootSize = 5000;
constexpr std::size_t kImageSize = 0x10000;

// Blocks larger than a stream buffer, so that each is read in several
// calls; none.bin is named but missing.
const std::vector<std::string> kBlocks = {"boot.bin", "main.bin", "none.bin"};

// Every job starts over an earlier image longer than any image, so that a
// rebuild over it must be exactly the new image, with permission bits that
// a new file would not get.
void WriteFiles(const ScratchDir& dir, const std::string& ini) {
  dir.Write(kIni, ini);
  dir.Write("boot.bin", Pattern(kBootSize, 1));
  dir.Write("main.bin", Pattern(9000, 2));
  dir.Write(kImage, Pattern(70000, 3));
  std::filesystem::permissions(dir / kImage, std::filesystem::perms(0640));
}

// romweld's messages; a failed read or write starts on a line of its own.
using tooltest::CannotOpen;
using tooltest::CannotRead;
using tooltest::OnNewLine;
std::string CannotWrite(const std::string& name) { return Cp866("\nне могу записать в файл ") + name; }
// Why the output was refused, on a line of its own.
const std::string kNoNewFile = Cp866("\nне могу создать временный файл рядом с ним");

struct RomweldJob {
  const char* name;
  std::string ini;
  std::string output;  // its OUTNAME
  int status;          // of the fault-free run
  // The image written in place, where the folder takes no new file;
  // nullopt: the fault-free one.
  std::optional<std::string> in_place;
  std::vector<std::string> syscalls;
};

// A failure that ends the run: the earlier image stays.
Expected Failure(int status, std::string out, Expected::Stdout stdout_is = Expected::Stdout::kExactly) {
  return {.status = status, .stdout_is = stdout_is, .out = std::move(out)};
}

// romweld.ini is opened once per pass: 1 the output name, 2 the hidden
// area, 3 the check of the output against the inputs, 4 the blocks, 5 the
// same check again before the image takes its name. Each pass reads it
// whole before it prints anything, so only the block pass follows messages
// of its own, and the last check all of them.
std::optional<Expected> IniFault(const TracedCall& call, const tooltest::RunResult& fault_free) {
  const bool opening = call.syscall == "openat";
  if (!opening && call.syscall != "read") return std::nullopt;
  switch (call.opening) {
    case 1:
      return Failure(1, opening ? CannotOpen(kIni) : OnNewLine(CannotRead(kIni)));
    case 2:
      return Failure(4, opening ? CannotOpen(kIni) : OnNewLine(CannotRead(kIni)));
    case 3:
      // The check of the output finds no romweld.ini to check it against.
      return Failure(4, opening ? CannotOpen(kIni) : OnNewLine(CannotRead(kIni)));
    case 4:
      return opening ? Failure(3, CannotOpen(kIni)) : Failure(4, OnNewLine(CannotRead(kIni)), Expected::Stdout::kStopsWith);
    case 5:
      return Failure(4, fault_free.out + (opening ? CannotOpen(kIni) : OnNewLine(CannotRead(kIni))));
    default:
      return std::nullopt;
  }
}

// The new file beside the output, which takes its name when whole.
std::optional<Expected> NewFileFault(const RomweldJob& job, const TracedCall& call, const std::string& error,
                                     const tooltest::RunResult& fault_free) {
  const std::string& s = call.syscall;
  if (s == "openat") {
    // A folder that takes no new file: the earlier image is written in place.
    if (error != "EACCES") return Failure(2, CannotOpen(job.output) + kNoNewFile);
    Expected in_place = tooltest::Unchanged(fault_free);
    if (job.in_place) {
      in_place.output = Expected::Output::kBytes;
      in_place.output_bytes = *job.in_place;
    }
    return in_place;
  }
  if (s == "write") return Failure(4, CannotWrite(job.output), Expected::Stdout::kGains);
  // Closing and renaming give the image its name; a discarded one is gone
  // whether its closing failed or not.
  if (s == "close") {
    return job.status == 0 ? Failure(4, fault_free.out + CannotWrite(job.output)) : tooltest::Unchanged(fault_free);
  }
  if (s == "rename") return Failure(4, fault_free.out + CannotWrite(job.output));
  // An image without the earlier one's permission bits is not made.
  if (s == "fchmod") return Failure(2, CannotOpen(job.output) + kNoNewFile);
  // Nothing can remove it then.
  if (s == "unlink") {
    Expected left = tooltest::Unchanged(fault_free);
    left.may_leave = "." + job.output + ".romweld-";
    return left;
  }
  return std::nullopt;
}

std::optional<Expected> Expect(const RomweldJob& job, const TracedCall& call, const std::string& error,
                               const tooltest::RunResult& fault_free) {
  // Every call that a signal interrupts is made again, and a close is done
  // whatever it reports: a signal changes nothing.
  if (error == "EINTR") return tooltest::Unchanged(fault_free);
  const std::string& s = call.syscall;
  // Messages that cannot be written are lost; the image is as it would be.
  if (call.file == tooltest::kStandardOutput) {
    if (s != "write") return std::nullopt;
    Expected lost = tooltest::Unchanged(fault_free);
    lost.out.erase(call.console_offset, call.size);
    return lost;
  }
  if (call.file.starts_with("." + job.output + ".romweld-")) return NewFileFault(job, call, error, fault_free);
  // Inputs are read through; a failed close loses nothing.
  if (s == "close") return tooltest::Unchanged(fault_free);
  if (call.file == kIni) return IniFault(call, fault_free);
  // The earlier image, opened by name to see that it may be written.
  if (call.file == job.output) return s == "openat" ? std::optional(Failure(2, CannotOpen(job.output))) : std::nullopt;
  // A block ends the block pass where it fails.
  for (const std::string& block : kBlocks) {
    if (call.file != block) continue;
    if (s == "openat") return Failure(4, CannotOpen(block), Expected::Stdout::kStopsWith);
    if (s == "read") return Failure(4, OnNewLine(CannotRead(block)), Expected::Stdout::kStopsWith);
  }
  return std::nullopt;
}

const std::string kHeader = "OUTNAME:\nimage.bin\nHideAreaBegin:\n7F00h\nHideAreaEnd:\n7FFFh\n";

const std::vector<RomweldJob>& Jobs() {
  static const std::vector<RomweldJob> jobs = {
      {"Typical", kHeader + "AT 0000h\nboot.bin\nAT 7000h\nmain.bin\n", kImage, 0, std::nullopt,
       {"openat", "read", "write", "close", "rename", "fchmod"}},
      // Status 4 with messages: a malformed address, then a missing block,
      // which ends the block pass. Written in place, boot.bin and 0xFF.
      {"Failing", kHeader + "AT 0000h\nboot.bin\nAT 1x00h\nAT 4000h\nnone.bin\nAT 7000h\nmain.bin\n", kImage, 4,
       Pattern(kBootSize, 1) + std::string(kImageSize - kBootSize, '\xFF'),
       {"openat", "read", "write", "close", "unlink"}},
      // Refused with status 2; no fault may let the image overwrite it.
      {"OutputIsTheConfiguration", "OUTNAME:\nromweld.ini\nAT 0000h\nboot.bin\n", kIni, 2, std::nullopt,
       {"openat", "read", "write", "close"}},
      // Refused with status 2: no fault may let the image replace the block.
      {"OutputIsABlock", "OUTNAME:\nmain.bin\nAT 0000h\nboot.bin\nAT 7000h\nmain.bin\n", "main.bin", 2, std::nullopt,
       {"openat", "read", "write", "close"}},
  };
  return jobs;
}

tooltest::FaultJob FaultJobOf(const RomweldJob& job) {
  return {.exe_variable = "ROMWELD_EXE",
          .default_exe = ROMWELD_EXE,
          .args = {},
          .setup = [ini = job.ini](const ScratchDir& dir) { WriteFiles(dir, ini); },
          .output = job.output,
          .first_own_path = kIni,
          .status = job.status,
          .expect = [&job](const TracedCall& call, const std::string& error, const tooltest::RunResult& fault_free) {
            return Expect(job, call, error, fault_free);
          }};
}

// Each job with each kind of call it makes.
std::vector<std::pair<std::size_t, std::string>> Cases() {
  std::vector<std::pair<std::size_t, std::string>> cases;
  for (std::size_t i = 0; i < Jobs().size(); ++i) {
    for (const std::string& syscall : Jobs()[i].syscalls) cases.emplace_back(i, syscall);
  }
  return cases;
}

class RomweldFaults : public testing::TestWithParam<std::pair<std::size_t, std::string>> {};

TEST_P(RomweldFaults, EveryCallFailedInTurn) {
  if (const auto why = tooltest::FaultInjectionUnavailable()) GTEST_SKIP() << "no fault injection: " << *why;
  const auto& [index, syscall] = GetParam();
  const RomweldJob& job = Jobs()[index];
  const tooltest::FaultTally tally =
      tooltest::InjectEachAndTally(FaultJobOf(job), std::string("romweld ") + job.name, syscall);
  EXPECT_GT(tally.calls, 0);
  for (const std::string& violation : tally.violations) ADD_FAILURE() << violation;
}

INSTANTIATE_TEST_SUITE_P(Jobs, RomweldFaults, testing::ValuesIn(Cases()), [](const auto& param_info) {
  return std::string(Jobs()[param_info.param.first].name) + "_" + param_info.param.second;
});

// A read or a write may do less than it was asked (FUSE, NFS, a signal):
// with every one on a regular file made short, each job leaves what it
// leaves with whole calls.
TEST(RomweldShortCalls, EveryJobAsWithWholeCalls) {
  if (const auto why = tooltest::ShortCallsUnavailable("ROMWELD_EXE")) GTEST_SKIP() << *why;
  for (const RomweldJob& job : Jobs()) {
    SCOPED_TRACE(job.name);
    for (const std::string& violation : tooltest::CompareWithShortCalls(FaultJobOf(job), "read,write")) {
      ADD_FAILURE() << violation;
    }
  }
}

}  // namespace
