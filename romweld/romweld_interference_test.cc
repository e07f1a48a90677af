// romweld disturbed while it runs, as build machines and people disturb
// it: a signal, standard output closed or its reader gone, and romweld.ini,
// a block or the output's path changed while the image is written. Whatever
// happens, no file but the image changes, an earlier image is replaced only
// by a whole new one, and no new file is left beside it.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/expected_messages.h"
#include "testsupport/fault_injection.h"
#include "testsupport/held_call.h"
#include "testsupport/tool_run.h"

namespace {

namespace fs = std::filesystem;
using tooltest::CannotOpen;
using tooltest::CannotRead;
using tooltest::ConsoleText;
using tooltest::OnNewLine;
using tooltest::Pattern;
using tooltest::RunOptions;
using tooltest::RunResult;
using tooltest::ScratchDir;

constexpr std::size_t kImageSize = 0x10000;

RunResult RunRomweld(const RunOptions& options) { return tooltest::RunTool("ROMWELD_EXE", ROMWELD_EXE, {}, options); }

const std::string kBoot = Pattern(300, 7);
const std::string kMain = Pattern(5000, 9);
const std::string kSlow = Pattern(20000, 11);  // more than a pipe holds at once
// Longer than any image here, so that a rebuild over it must be exactly
// the new image.
const std::string kEarlier = Pattern(70000, 0x33);

std::string Image(const std::vector<std::pair<std::size_t, std::string>>& blocks) {
  std::string image(kImageSize, '\xff');
  for (const auto& [address, bytes] : blocks) image.replace(address, bytes.size(), bytes);
  return image;
}

// The folder's names, sorted, each with a mark for a symbolic link.
std::vector<std::string> Listing(const ScratchDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string() + (entry.is_symlink() ? " (link)" : ""));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Why a case that needs POSIX files (FIFOs, links, signals) cannot run on
// this build, or nullopt.
std::optional<std::string> NotPosix() {
  if (tooltest::WindowsBuild()) return "POSIX FIFOs, links and signals only";
  if (tooltest::DosBuild()) return "POSIX FIFOs, links and signals only";
  return std::nullopt;
}

// The process whose current folder is `dir`, when there is exactly one:
// the tool a test started there.
std::optional<pid_t> ToolIn(const ScratchDir& dir) {
  std::error_code error;
  const fs::path wanted = fs::canonical(dir.path(), error);
  std::optional<pid_t> found;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string pid = entry.path().filename();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code ignored;
    if (fs::read_symlink(entry.path() / "cwd", ignored) != wanted) continue;
    if (found) return std::nullopt;
    found = static_cast<pid_t>(std::stol(pid));
  }
  return found;
}

// A block that is a FIFO, written by a thread of the test: once romweld has
// opened it, inside the block pass and with the image begun, `between`
// runs while romweld waits for the block's bytes, which come after it.
class SlowBlock {
 public:
  SlowBlock(const ScratchDir& dir, const std::string& name, std::function<void()> between) {
    if (mkfifo((dir / name).c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
    writer_ = std::thread([this, path = dir / name, between = std::move(between)] {
      // A reader that died leaves writes failing with EPIPE; the SIGPIPE
      // that comes with it, sent to this thread, stays blocked here.
      sigset_t pipe_signal;
      sigemptyset(&pipe_signal);
      sigaddset(&pipe_signal, SIGPIPE);
      pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
      // Opening for writing without waiting succeeds once a reader has it.
      int fd = -1;
      while (!stop_ && (fd = open(path.c_str(), O_WRONLY | O_NONBLOCK)) < 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      if (fd < 0) return;
      fcntl(fd, F_SETFL, 0);
      between();
      entered_ = true;
      [[maybe_unused]] const ssize_t put = write(fd, kSlow.data(), kSlow.size());
      close(fd);
    });
  }
  ~SlowBlock() { Finish(); }
  SlowBlock(const SlowBlock&) = delete;
  SlowBlock& operator=(const SlowBlock&) = delete;

  // After the run: the writer stops waiting for a reader that never came.
  void Finish() {
    stop_ = true;
    if (writer_.joinable()) writer_.join();
  }
  // `between` ran while romweld had the block open.
  bool entered() const { return entered_; }

 private:
  std::atomic<bool> stop_ = false;
  std::atomic<bool> entered_ = false;
  std::thread writer_;
};

// A job whose second block is slow: boot.bin, slow.bin, main.bin, over an
// earlier image.
const std::string kIni = "OUTNAME:\nout.bin\nAT 0000h\nboot.bin\nAT 1000h\nslow.bin\nAT 8000h\nmain.bin\n";
const std::string kImage = Image({{0, kBoot}, {0x1000, kSlow}, {0x8000, kMain}});

void WriteJob(const ScratchDir& dir, const std::string& ini = kIni) {
  dir.Write("romweld.ini", ini);
  dir.Write("boot.bin", kBoot);
  dir.Write("main.bin", kMain);
  dir.Write("out.bin", kEarlier);
}

// --- Signals -------------------------------------------------------------------

// SIGINT, SIGTERM and SIGHUP remove the new file and end romweld as they
// would have; SIGKILL cannot be caught, and leaves the new file under a
// name that says what it is. The earlier image stays either way.
class RomweldSignals : public testing::TestWithParam<int> {};

TEST_P(RomweldSignals, EarlierImageStays) {
  if (const auto why = NotPosix()) GTEST_SKIP() << *why;
  const int signal_number = GetParam();
  ScratchDir dir;
  WriteJob(dir);
  const std::vector<std::string> before = Listing(dir);
  std::optional<pid_t> pid;
  SlowBlock slow(dir, "slow.bin", [&] {
    pid = ToolIn(dir);
    if (pid) kill(*pid, signal_number);
    // Gone before the block's bytes come.
    while (pid && kill(*pid, 0) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  });
  const RunResult run = RunRomweld({.cwd = dir.path()});
  slow.Finish();
  ASSERT_TRUE(pid) << "romweld was not found in its folder";
  EXPECT_EQ(run.signal, signal_number);
  EXPECT_EQ(dir.Read("out.bin"), kEarlier);
  std::vector<std::string> after = Listing(dir);
  std::erase(after, "slow.bin");
  std::vector<std::string> expected = before;
  if (signal_number == SIGKILL) {
    // The one file left: ".out.bin.romweld-" and six characters.
    const auto left = std::find_if(after.begin(), after.end(), [](const std::string& name) {
      return name.starts_with(".out.bin.romweld-") && name.size() == 23;
    });
    ASSERT_NE(left, after.end()) << "no new file of the documented name";
    after.erase(left);
  }
  EXPECT_EQ(after, expected);
}

INSTANTIATE_TEST_SUITE_P(Signals, RomweldSignals, testing::Values(SIGINT, SIGTERM, SIGHUP, SIGKILL),
                         [](const auto& param_info) { return std::string(sigabbrev_np(param_info.param)); });

// A person reads a terminal as it comes: a warning is on it at once, not
// only when romweld ends, so even a run killed later has shown it.
TEST(RomweldInterference, WarningOnATerminalShowsBeforeTheEnd) {
  if (const auto why = NotPosix()) GTEST_SKIP() << *why;
  ScratchDir dir;
  WriteJob(dir, "ADDR 1000h\n" + kIni);
  std::optional<pid_t> pid;
  SlowBlock slow(dir, "slow.bin", [&] {
    pid = ToolIn(dir);
    if (pid) kill(*pid, SIGKILL);
    while (pid && kill(*pid, 0) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  });
  const RunResult run = RunRomweld({.cwd = dir.path(), .terminal = true});
  slow.Finish();
  ASSERT_TRUE(pid) << "romweld was not found in its folder";
  EXPECT_EQ(run.signal, SIGKILL);
  EXPECT_NE(run.out.find("ADDR 1000h"), std::string::npos) << run.out;
}

// --- Standard output -----------------------------------------------------------

// Warnings enough to fill the console's buffer several times.
const std::string kManyWarnings = [] {
  std::string lines;
  for (int i = 0; i < 400; ++i) lines += "ADDR " + std::to_string(i) + "\n";
  return lines;
}();

struct StdoutCase {
  const char* name;
  tooltest::Stdout kind;
  std::string ini;
};

void PrintTo(const StdoutCase& c, std::ostream* os) { *os << c.name; }

class RomweldStdout : public testing::TestWithParam<StdoutCase> {};

// The messages are lost, as with any standard output that cannot be
// written; the image is whole and the status that of the run.
TEST_P(RomweldStdout, ImageWhole) {
  const StdoutCase& c = GetParam();
  if (tooltest::DosBuild()) GTEST_SKIP() << "DOSBox gives a program its standard handles, whatever the host's are";
  ScratchDir dir;
  dir.Write("romweld.ini", c.ini);
  dir.Write("boot.bin", kBoot);
  RunOptions options{.cwd = dir.path(), .stdout_kind = c.kind};
  // The output's own name as standard output: the shell opened it before
  // romweld ran.
  if (c.kind == tooltest::Stdout::kFile) options.stdout_file = dir / "out.bin";
  const RunResult run = RunRomweld(options);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(dir.Read("out.bin") == Image({{0, kBoot}})) << "the image differs";
}

INSTANTIATE_TEST_SUITE_P(
    Stdout, RomweldStdout,
    testing::Values(StdoutCase{"Closed", tooltest::Stdout::kClosed, "OUTNAME:\nout.bin\nAT 0000h\nboot.bin\n" + kManyWarnings},
                    StdoutCase{"ReaderGone", tooltest::Stdout::kBrokenPipe,
                               "OUTNAME:\nout.bin\nAT 0000h\nboot.bin\n" + kManyWarnings},
                    StdoutCase{"TheOutputItself", tooltest::Stdout::kFile, "OUTNAME:\nout.bin\nADDR\nAT 0000h\nboot.bin\n"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// --- Paths swapped and files changed while the image is written ----------------------

struct Mischief {
  const char* name;
  std::function<void(const ScratchDir&)> act;  // while romweld waits in the block pass
  std::string out;                             // expected standard output, "\n" newlines
  int status;
  // What must then stand in the folder besides the blocks: out.bin's bytes
  // (followed through a link), and romweld.ini's.
  std::string image;
  std::function<std::string()> ini = [] { return kIni; };
  bool out_is_link = false;
  std::function<void(const ScratchDir&)> also = [](const ScratchDir&) {};  // further checks
};

void PrintTo(const Mischief& m, std::ostream* os) { *os << m.name; }

// romweld.ini replaced by another version that asks for another image.
const std::string kOtherIni = "OUTNAME:\nout.bin\nAT 0000h\nmain.bin\n";
// The same length as kIni, another address.
const std::string kEditedIni = "OUTNAME:\nout.bin\nAT 0000h\nboot.bin\nAT 1000h\nslow.bin\nAT 9000h\nmain.bin\n";

void Relink(const ScratchDir& dir, const std::string& target) {
  fs::remove(dir / "out.bin");
  fs::create_symlink(target, dir / "out.bin");
}

class RomweldMischief : public testing::TestWithParam<Mischief> {};

TEST_P(RomweldMischief, NoOtherFileChanges) {
  if (const auto why = NotPosix()) GTEST_SKIP() << *why;
  const Mischief& m = GetParam();
  ScratchDir dir;
  WriteJob(dir);
  SlowBlock slow(dir, "slow.bin", [&] { m.act(dir); });
  const RunResult run = RunRomweld({.cwd = dir.path()});
  slow.Finish();
  ASSERT_TRUE(slow.entered()) << "romweld never reached the slow block";
  EXPECT_EQ(run.out, ConsoleText(m.out));
  EXPECT_EQ(run.status, m.status);
  EXPECT_TRUE(dir.Read("out.bin") == m.image) << "out.bin differs";
  EXPECT_EQ(fs::is_symlink(dir / "out.bin"), m.out_is_link);
  EXPECT_EQ(dir.Read("romweld.ini"), m.ini());
  EXPECT_EQ(dir.Read("boot.bin"), kBoot);
  EXPECT_EQ(dir.Read("main.bin"), kMain);
  m.also(dir);
  std::vector<std::string> names = Listing(dir);
  std::erase_if(names, [](const std::string& name) { return name.find(".romweld-") == std::string::npos; });
  EXPECT_TRUE(names.empty()) << "a new file was left: " << names.front();
}

INSTANTIATE_TEST_SUITE_P(
    Mischief, RomweldMischief,
    testing::Values(
        // The output's path turned into a link to a file the run reads: the
        // check before the image takes the name refuses it.
        Mischief{"OutputBecomesLinkToTheConfiguration", [](const ScratchDir& dir) { Relink(dir, "romweld.ini"); },
                 CannotOpen("out.bin", "это файл конфигурации"), 2, kIni, [] { return kIni; }, true},
        Mischief{"OutputBecomesLinkToABlock", [](const ScratchDir& dir) { Relink(dir, "boot.bin"); },
                 CannotOpen("out.bin", "это файл одного из блоков"), 2, kBoot, [] { return kIni; }, true},
        // A link to a file of no concern, put there after romweld found
        // where the image goes: the image takes the name of the link, and
        // the file it points to is not written through it.
        Mischief{"OutputBecomesLinkElsewhere",
                 [](const ScratchDir& dir) {
                   dir.Write("elsewhere.bin", "x");
                   Relink(dir, "elsewhere.bin");
                 },
                 "", 0, kImage, [] { return kIni; }, false,
                 [](const ScratchDir& dir) { EXPECT_EQ(dir.Read("elsewhere.bin"), "x"); }},
        // romweld.ini edited or replaced: neither version's image is made.
        Mischief{"ConfigurationEditedInPlace", [](const ScratchDir& dir) { dir.Write("romweld.ini", kEditedIni); },
                 OnNewLine(CannotRead("romweld.ini")), 4, kEarlier, [] { return kEditedIni; }},
        Mischief{"ConfigurationGrown",
                 [](const ScratchDir& dir) { dir.Write("romweld.ini", kIni + "AT C000h\nboot.bin\n"); },
                 OnNewLine(CannotRead("romweld.ini")), 4, kEarlier, [] { return kIni + "AT C000h\nboot.bin\n"; }},
        Mischief{"ConfigurationReplacedByRename",
                 [](const ScratchDir& dir) {
                   dir.Write("new.ini", kOtherIni);
                   fs::rename(dir / "new.ini", dir / "romweld.ini");
                 },
                 OnNewLine(CannotRead("romweld.ini")), 4, kEarlier, [] { return kOtherIni; }},
        // Written again with the same bytes: nothing changed.
        Mischief{"ConfigurationRewrittenAlike", [](const ScratchDir& dir) { dir.Write("romweld.ini", kIni); },
                 "", 0, kImage}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// romweld.ini that is a pipe would give the later passes other bytes, or
// none: it is refused before anything is written.
TEST(RomweldInterference, ConfigurationThatIsAPipeIsRefused) {
  if (const auto why = NotPosix()) GTEST_SKIP() << *why;
  ScratchDir dir;
  fs::create_symlink("/dev/stdin", dir / "romweld.ini");
  dir.Write("boot.bin", kBoot);
  const RunResult run = RunRomweld(
      {.cwd = dir.path(),
       .prefix = {"sh", "-c", "printf 'OUTNAME:\\nout.bin\\nAT 0000h\\nboot.bin\\n' | exec \"$@\"", "sh"}});
  EXPECT_EQ(run.out, CannotOpen("romweld.ini", "это не обычный файл"));
  EXPECT_EQ(run.status, 1);
  EXPECT_FALSE(dir.Exists("out.bin"));
}

// --- Calls held open at the moment that matters ------------------------------------

std::optional<std::string> CannotHoldCalls() {
  if (const auto why = tooltest::FaultInjectionUnavailable()) return "no strace here: " + *why;
  return std::nullopt;
}

// The nth line of a trace that names `file` (strace -y).
std::function<bool(const std::string&)> NthOn(const std::string& file, int nth) {
  return [file = "/" + file + ">", nth, seen = 0](const std::string& line) mutable {
    return line.find(file) != std::string::npos && ++seen == nth;
  };
}

tooltest::HeldCallJob Held(std::string ini, std::string syscall, std::function<bool(const std::string&)> is_it,
                           std::function<void(const ScratchDir&)> during,
                           std::vector<std::pair<std::string, std::string>> files = {}) {
  return {.exe_variable = "ROMWELD_EXE",
          .default_exe = ROMWELD_EXE,
          .args = {},
          .setup =
              [ini, files](const ScratchDir& dir) {
                dir.Write("romweld.ini", ini);
                dir.Write("boot.bin", kBoot);
                dir.Write("main.bin", kMain);
                dir.Write("out.bin", kEarlier);
                for (const auto& [name, bytes] : files) dir.Write(name, bytes);
              },
          .syscall = std::move(syscall),
          .is_it = std::move(is_it),
          .during = std::move(during)};
}

struct HeldCase {
  const char* name;
  tooltest::HeldCallJob job;
  std::string out;
  int status;
  std::string image;  // out.bin afterwards
  std::string ini;    // romweld.ini afterwards
};

void PrintTo(const HeldCase& c, std::ostream* os) { *os << c.name; }

const std::string kTwoBlocks = "OUTNAME:\nout.bin\nAT 0000h\nboot.bin\nAT 4000h\ngrow.bin\n";
const std::string kGrow = Pattern(10000, 5);  // three reads of a 4 KiB buffer

class RomweldHeldCall : public testing::TestWithParam<HeldCase> {};

TEST_P(RomweldHeldCall, NoOtherFileChanges) {
  if (const auto why = CannotHoldCalls()) GTEST_SKIP() << *why;
  const HeldCase& c = GetParam();
  ScratchDir dir;
  std::string why;
  const auto result = tooltest::RunHolding(c.job, dir, why);
  ASSERT_TRUE(result) << why;
  ASSERT_TRUE(result->held) << "the call was never seen held";
  EXPECT_EQ(result->run.out, c.out);
  EXPECT_EQ(result->run.status, c.status);
  EXPECT_TRUE(dir.Read("out.bin") == c.image) << "out.bin differs";
  EXPECT_EQ(dir.Read("romweld.ini"), c.ini);
  EXPECT_EQ(dir.Read("boot.bin"), kBoot);
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    EXPECT_EQ(entry.path().filename().string().find(".romweld-"), std::string::npos) << "a new file was left";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Held, RomweldHeldCall,
    testing::Values(
        // Swapped after the last check, while the image takes its name: the
        // renaming replaces the link itself, never the file it points to.
        HeldCase{"OutputBecomesLinkAsItIsRenamed",
                 Held(kTwoBlocks, "rename", [](const std::string&) { return true; },
                      [](const ScratchDir& dir) { Relink(dir, "romweld.ini"); }, {{"grow.bin", kGrow}}),
                 "", 0, Image({{0, kBoot}, {0x4000, kGrow}}), kTwoBlocks},
        // romweld.ini rewritten between the first pass and the second: the
        // output's name came from a file that is no more.
        HeldCase{"ConfigurationEditedAfterTheFirstPass",
                 Held(kTwoBlocks, "read", NthOn("romweld.ini", 2),
                      [](const ScratchDir& dir) {
                        dir.Write("romweld.ini", "OUTNAME:\nnew.bin\nAT 0000h\nboot.bin\nAT 4000h\ngrow.bin\n");
                      },
                      {{"grow.bin", kGrow}}),
                 OnNewLine(CannotRead("romweld.ini")), 4, kEarlier, "OUTNAME:\nnew.bin\nAT 0000h\nboot.bin\nAT 4000h\ngrow.bin\n"},
        // A block that grows while it is copied is copied at the size it
        // had when opened; one cut short is a read failure.
        HeldCase{"BlockGrowsWhileCopied",
                 Held(kTwoBlocks, "read", NthOn("grow.bin", 2),
                      [](const ScratchDir& dir) { dir.Append("grow.bin", Pattern(3000, 1)); }, {{"grow.bin", kGrow}}),
                 "", 0, Image({{0, kBoot}, {0x4000, kGrow}}), kTwoBlocks},
        HeldCase{"BlockCutWhileCopied",
                 Held(kTwoBlocks, "read", NthOn("grow.bin", 2),
                      [](const ScratchDir& dir) { fs::resize_file(dir / "grow.bin", 1000); }, {{"grow.bin", kGrow}}),
                 OnNewLine(CannotRead("grow.bin")), 4, kEarlier, kTwoBlocks}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
