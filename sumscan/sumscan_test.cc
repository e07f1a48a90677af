// End-to-end tests of the sumscan executable: real files in a scratch
// directory, every byte of standard output and the exit status compared.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/dos/read_sizes.h"
#include "common/posix/read_sizes.h"
#include "crc16/crc16.h"
#include "testsupport/expected_messages.h"
#include "testsupport/fault_injection.h"
#include "testsupport/held_call.h"
#include "testsupport/large_file.h"
#include "testsupport/terminal_text.h"
#include "testsupport/tool_run.h"

namespace {

using tooltest::CannotOpen;
using tooltest::CannotOpenShown;
using tooltest::CannotRead;
using tooltest::ConsoleText;
using tooltest::Cp866;
using tooltest::RunOptions;
using tooltest::RunResult;
using tooltest::ScratchDir;

RunResult RunSumscan(const std::vector<std::string>& args, RunOptions options) {
  return tooltest::RunTool("SUMSCAN_EXE", SUMSCAN_EXE, args, options);
}

// The usage text as a person reads it.
constexpr const char* kUsage =
    "\nФормат командной строки - \n"
    "  sumscan.exe fileName\n"
    "   где\n"
    "     fileName - название входного файла,\n"
    "                для которого подсчитывается\n"
    "                слово CRC по стандартному\n"
    "                алгоритму\n"
    "\n";

// Expected check words come from an independent implementation
// (Python's binascii.crc_hqx with initial value 0).
struct CheckWordCase {
  const char* name;
  std::string content;
  const char* expected;
};

void PrintTo(const CheckWordCase& c, std::ostream* os) { *os << c.name; }

using tooltest::Pattern;

std::string RandomBytes(std::size_t size, std::mt19937& random) {
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

std::string ReferenceWord(const std::string& content) {
  const std::uint16_t word = Crc16Bitwise(0, reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
  char text[16];
  std::snprintf(text, sizeof text, "CRC = %04X", word);
  return text;
}

// sumscan over a FIFO in `dir` that a thread fills with `content`: a FIFO
// is always read, never mapped.
RunResult RunSumscanOnFifo(const ScratchDir& dir, const std::string& content) {
  const auto fifo = dir / "input.fifo";
  unlink(fifo.c_str());
  if (mkfifo(fifo.c_str(), 0600) != 0) return {};
  std::thread writer([&] {
    // Without a reader a non-blocking open fails; retry for at most 60 s.
    int fd = -1;
    for (int tries = 0; tries < 6000 && fd < 0; ++tries) {
      fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (fd < 0) return;
    fcntl(fd, F_SETFL, 0);
    for (std::size_t put = 0; put < content.size();) {
      const ssize_t n = write(fd, content.data() + put, content.size() - put);
      if (n <= 0) break;
      put += static_cast<std::size_t>(n);
    }
    close(fd);
  });
  const RunResult run = RunSumscan({"input.fifo"}, {.cwd = dir.path()});
  writer.join();
  return run;
}

class SumscanCheckWord : public testing::TestWithParam<CheckWordCase> {};

// Each content goes in as a file and, where FIFOs are, through one too.
void ExpectWord(const ScratchDir& dir, const std::string& content, const std::string& expected) {
  dir.Write("input.bin", content);
  const RunResult run = RunSumscan({"input.bin"}, {.cwd = dir.path()});
  EXPECT_EQ(run.out, expected);
  EXPECT_EQ(run.status, 0);
  if (tooltest::WindowsBuild() || tooltest::DosBuild()) return;
  SCOPED_TRACE("through a FIFO");
  const RunResult read = RunSumscanOnFifo(dir, content);
  EXPECT_EQ(read.out, expected);
  EXPECT_EQ(read.status, 0);
}

TEST_P(SumscanCheckWord, PrintsTheWordWithoutNewline) {
  ScratchDir dir;
  ExpectWord(dir, GetParam().content, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SumscanCheckWord,
    testing::Values(CheckWordCase{"Empty", "", "CRC = 0000"},
                    CheckWordCase{"CheckValue", "123456789", "CRC = 31C3"},
                    CheckWordCase{"LeadingZeros", std::string("\x00\x89", 2), "CRC = 00A1"},
                    // No text-mode translation: CR, LF, 0x1A and NUL all count.
                    CheckWordCase{"ControlBytes", std::string("\r\n\x1a\x00\xff", 5), "CRC = D383"},
                    // Read in several chunks, the last one short (as a file where
                    // files are read, through the FIFO where they are mapped): the
                    // word chains across the reads.
                    CheckWordCase{"ManyReads", Pattern(2'621'441), "CRC = 25E5"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Sizes at the edges of the kernels' 16-byte blocks, 32- and 64-byte
// registers and 128- and 256-byte strides, and of sumscan's read chunks
// (the back ends' read_sizes.h), so that a word restarted or lost at a
// chunk's edge shows; random bytes, the word computed here by the reference
// definition. Windows and DOS read files in those chunks; Linux maps a file
// from posix::kMapThreshold on, so there the FIFO's reads are the ones
// crossed, each no longer than the pipe holds.
TEST(Sumscan, CheckWordMatchesTheReferenceAtKernelAndChunkEdges) {
  constexpr std::size_t kChunk = posix::kReadChunkSize;
  constexpr std::size_t kDosChunk = dos::kReadChunkSize;
  const std::vector<std::size_t> sizes{
      1,      15,         16,     17,         31,  32,  33,  63,  64,  65,  127, 128, 129, 255,
      256,    257,        383,    511,        512, 513, 4095, 4096 + 17,
      kDosChunk - 1, kDosChunk, kDosChunk + 1, 2 * kDosChunk + 7,
      kChunk - 1, kChunk, kChunk + 1, 2 * kChunk + 255, 3 * kChunk + 77,
  };
  std::mt19937 random(7);
  ScratchDir dir;
  for (const std::size_t size : sizes) {
    SCOPED_TRACE(size);
    const std::string content = RandomBytes(size, random);
    ExpectWord(dir, content, ReferenceWord(content));
  }
}

// Where the POSIX back end changes how it reads (common/posix/
// read_sizes.h): a regular file from the threshold on is mapped, in
// windows; a smaller one is read in sumscan's chunks, and a FIFO in what
// the pipe holds at a time. A file that the file cache holds in small pages
// (written 4 KiB at a time) has the parts after such a window read: one
// window's length, then twice and four times that, each followed by a
// window again. Each content goes in as a file and through a FIFO, and both
// words must be the reference's. A Windows build reads every file and opens
// no FIFO.
TEST(Sumscan, MappedAndReadWordsMatchTheReferenceAtWindowEdges) {
  constexpr std::size_t kThreshold = posix::kMapThreshold;
  constexpr std::size_t kWindow = posix::kMapWindow;
  constexpr std::size_t kPage = 4096;
  struct Size {
    std::size_t bytes;
    std::size_t piece = 0;  // written by calls of this many bytes; 0: by one
  };
  const std::vector<Size> sizes{
      {kThreshold - 1},          {kThreshold},      {kThreshold + 1},
      {kWindow - 1},             {kWindow},         {kWindow + 1},
      {kWindow + kPage - 1},     {kWindow + kPage}, {2 * kWindow + kPage + 1},
      {3 * kWindow - 1},         {7 * kWindow + 1234, kPage},
  };
  std::mt19937 random(11);
  ScratchDir dir;
  for (const auto [size, piece] : sizes) {
    SCOPED_TRACE(size);
    const std::string content = RandomBytes(size, random);
    const std::string expected = ReferenceWord(content);
    if (piece == 0) {
      dir.Write("input.bin", content);
    } else {
      dir.WriteInPieces("input.bin", content, piece);
    }
    const RunResult mapped = RunSumscan({"input.bin"}, {.cwd = dir.path()});
    EXPECT_EQ(mapped.out, expected);
    EXPECT_EQ(mapped.status, 0);
    if (tooltest::WindowsBuild() || tooltest::DosBuild()) continue;  // no FIFO there
    const RunResult read = RunSumscanOnFifo(dir, content);
    EXPECT_EQ(read.out, expected);
    EXPECT_EQ(read.status, 0);
  }
}

// "--help", and on DOS and Windows "/?", print the usage text when no file
// has that name; a file that has it is read like any other.
TEST(Sumscan, HelpWhenNoFileHasItsName) {
  const std::string usage = ConsoleText(Cp866(kUsage));
  const bool slash = tooltest::WindowsBuild() || tooltest::DosBuild();
  ScratchDir dir;
  for (const char* ask : {"--help", "/?"}) {
    SCOPED_TRACE(ask);
    const RunResult run = RunSumscan({ask}, {.cwd = dir.path()});
    const bool help = ask[0] == '-' || slash;
    EXPECT_EQ(run.out, help ? usage : CannotOpen(ask));
    EXPECT_EQ(run.status, help ? 0 : 2);
  }
  if (tooltest::NoDosName("--help")) return;
  dir.Write("--help", "123456789");
  const RunResult file = RunSumscan({"--help"}, {.cwd = dir.path()});
  EXPECT_EQ(file.out, "CRC = 31C3");
  EXPECT_EQ(file.status, 0);
}

TEST(Sumscan, WrongArgumentCountPrintsUsage) {
  const std::string usage = ConsoleText(Cp866(kUsage));
  ScratchDir dir;
  dir.Write("a", "x");
  for (const auto& args : std::vector<std::vector<std::string>>{{}, {"a", "a"}, {"a", "b", "c"}}) {
    SCOPED_TRACE(args.size());
    const RunResult run = RunSumscan(args, {.cwd = dir.path()});
    EXPECT_EQ(run.out, usage);
    EXPECT_EQ(run.status, 1);
  }
}

// On a CPU older than the 386 the DOS program says so and ends with status
// 1, with no check word (within a short bound: a program that went on
// would hang).
TEST(Sumscan, CpuBefore386IsTold) {
  if (const auto why = tooltest::NoCpuBefore386()) GTEST_SKIP() << *why;
  ScratchDir dir;
  dir.Write("a.bin", "123456789");
  for (const char* cpu : tooltest::kCpusBefore386) {
    SCOPED_TRACE(cpu);
    const RunResult run =
        RunSumscan({"a.bin"}, {.cwd = dir.path(), .env = {std::string("DOSBOX_X_CPU=") + cpu, "DOSBOX_TIMEOUT=60"}});
    EXPECT_EQ(run.out, tooltest::CpuTooOld());
    EXPECT_EQ(run.status, 1);
  }
}

TEST(Sumscan, UnopenableInputsAreReported) {
  ScratchDir dir;
  std::filesystem::create_directory(dir / "subdir");
  // A wildcard is a name like any other: no C runtime may expand it.
  dir.Write("a.bin", "x");
  for (const std::string name : {"missing.bin", "subdir", "", "*.bin"}) {
    SCOPED_TRACE(name);
    if (name.empty() && tooltest::DosBuild()) continue;  // a DOS command line cannot carry an empty argument
    const RunResult run = RunSumscan({name}, {.cwd = dir.path()});
    EXPECT_EQ(run.out, CannotOpen(name));
    EXPECT_EQ(run.status, 2);
  }
}

// A device name, with any extension, opens a device on DOS and Windows: AUX
// or COM1 would wait for a serial line, CON for the keyboard, NUL give
// nothing. They are refused like files that cannot be opened. Elsewhere a
// device is read like any file.
TEST(Sumscan, DevicesAreRefusedOnDosAndWindows) {
  const std::vector<std::string> bounded = {"timeout", "--signal=KILL", "60"};
  if (!tooltest::WindowsBuild() && !tooltest::DosBuild()) {
    const RunResult run = RunSumscan({"/dev/null"}, {.cwd = {}, .prefix = bounded});
    EXPECT_EQ(run.out, "CRC = 0000");
    EXPECT_EQ(run.status, 0);
    return;
  }
  std::vector<std::string> devices = {"AUX", "com1.bin", "CON", "nul.bin", "Lpt1.txt"};
  if (tooltest::WindowsBuild()) devices.emplace_back("/dev/zero");  // Wine's devices are the host's
  for (const std::string& name : devices) {
    SCOPED_TRACE(name);
    const RunResult run = RunSumscan({name}, {.cwd = {}, .prefix = bounded});
    EXPECT_EQ(run.out, ConsoleText(CannotOpen(name, tooltest::kIsDevice)));
    EXPECT_EQ(run.status, 2);
  }
}

TEST(Sumscan, LongNamesAreUsedWhole) {
  if (tooltest::DosBuild()) GTEST_SKIP() << "DOS takes 8.3 names, and its command line 126 bytes";
  ScratchDir dir;
  const std::string file_name(200, 'n');
  dir.Write(file_name, "123456789");
  // A path of more than 255 characters through nested directories.
  std::filesystem::path nested = dir.path();
  std::string relative;
  for (int i = 0; i < 4; ++i) {
    relative += std::string(100, static_cast<char>('a' + i)) + "/";
    std::filesystem::create_directory(dir / relative);
  }
  dir.Write(relative + file_name, "123456789");
  for (const std::string& name : {file_name, relative + file_name}) {
    SCOPED_TRACE(name.size());
    const RunResult run = RunSumscan({name}, {.cwd = dir.path()});
    EXPECT_EQ(run.out, "CRC = 31C3");
    EXPECT_EQ(run.status, 0);
  }
  const RunResult missing = RunSumscan({relative + "x" + file_name}, {.cwd = dir.path()});
  EXPECT_EQ(missing.out, CannotOpen(relative + "x" + file_name));
  EXPECT_EQ(missing.status, 2);
}

// The argument is taken as the console gives it, under a Western and a
// Russian locale alike. A Linux build opens its bytes as they are and
// prints them unchanged; a Windows build opens the Unicode name (Wine hands
// the UTF-8 argument over as UTF-16 and keeps the file's name as UTF-8) and
// prints it in code page 866, with '?' for each character the code page
// lacks.
struct NameCase {
  const char* name;
  std::string arg;               // the argument and the host's name of the file
  bool exists;                   // holds "123456789" when it does
  std::string windows_printed;   // the name in a Windows build's message
  bool linux_only = false;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class SumscanNames : public testing::TestWithParam<NameCase> {};

TEST_P(SumscanNames, OpenedAndPrintedAlikeUnderEveryLocale) {
  const NameCase& c = GetParam();
  if (c.linux_only && tooltest::WindowsBuild()) GTEST_SKIP() << "names that are no UTF-8 text: Linux only";
  if (const auto why = tooltest::TestLocalesUnavailable()) GTEST_SKIP() << *why;
  if (const auto why = tooltest::NoDosName(c.arg); why && c.exists) GTEST_SKIP() << *why;
  ScratchDir dir;
  if (c.exists) dir.Write(c.arg, "123456789");
  const std::string printed = tooltest::WindowsBuild() ? c.windows_printed : c.arg;
  for (const char* locale : tooltest::kTestLocales) {
    SCOPED_TRACE(locale);
    const RunResult run = RunSumscan({c.arg}, {.cwd = dir.path(), .env = tooltest::LocaleEnvironment(locale)});
    EXPECT_EQ(run.out, c.exists ? "CRC = 31C3" : CannotOpen(printed));
    EXPECT_EQ(run.status, c.exists ? 0 : 2);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, SumscanNames,
    testing::Values(NameCase{"Cyrillic", "блок.bin", true, ""},
                    NameCase{"Greek", "αβγ.bin", true, ""},
                    NameCase{"Cjk", "文件.bin", true, ""},
                    NameCase{"MissingCyrillic", "нет.bin", false, Cp866("нет.bin")},
                    NameCase{"MissingGreek", "λείπει.bin", false, "??????.bin"},
                    NameCase{"MissingMixed", "нет-λ-文.bin", false, Cp866("нет") + "-?-?.bin"},
                    // One '?' for a character beyond U+FFFF, a surrogate pair in UTF-16.
                    NameCase{"MissingBeyondTheBmp", "\U0001F600.bin", false, "?.bin"},
                    NameCase{"Cp866Bytes", Cp866("блок.bin"), true, "", true},
                    NameCase{"MissingCp866Bytes", Cp866("нет.bin"), false, "", true}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(Sumscan, ReadErrorGivesNoCheckWord) {
  if (tooltest::DosBuild()) GTEST_SKIP() << "DOS has no /proc, and DOSBox reports a failed read on the host as the end";
  // Reading the tool's own memory from offset 0 fails with EIO.
  const RunResult run = RunSumscan({"/proc/self/mem"}, {});
  EXPECT_EQ(run.out, CannotRead("/proc/self/mem"));
  EXPECT_EQ(run.status, 3);
}

// A full disk, a closed standard output, a reader that went away: the
// check word did not get out, status 3, and no signal ends sumscan first.
TEST(Sumscan, UnwritableStandardOutputFails) {
  if (tooltest::DosBuild()) GTEST_SKIP() << "DOS writes its standard output to a file that DOSBox's launcher hands on";
  ScratchDir dir;
  dir.Write("input.bin", "123456789");
  const std::vector<std::pair<const char*, RunOptions>> outputs = {
      {"full", {.cwd = dir.path(), .stdout_file = "/dev/full"}},
      {"closed", {.cwd = dir.path(), .stdout_kind = tooltest::Stdout::kClosed}},
      {"reader gone", {.cwd = dir.path(), .stdout_kind = tooltest::Stdout::kBrokenPipe}}};
  for (const auto& [label, options] : outputs) {
    SCOPED_TRACE(label);
    const RunResult run = RunSumscan({"input.bin"}, options);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, 3);
  }
}

// A file is read exactly to the size it had when opened: one cut short
// meanwhile, whether read or mapped, is a failed read, never the word of
// what was left; bytes appended meanwhile are not read. The call that reads
// the file is held while the test changes it.
struct ChangedInputCase {
  const char* name;
  std::string syscall;  // the call held: the first of its kind on input.bin
  std::size_t size;
  bool in_pages;  // written 4 KiB at a time: mapped, then read (pread64)
  std::function<void(const ScratchDir&)> change;
  std::string out;  // expected output; empty: the word of the file as opened
  int status;
};

void PrintTo(const ChangedInputCase& c, std::ostream* os) { *os << c.name; }

class SumscanChangedInput : public testing::TestWithParam<ChangedInputCase> {};

TEST_P(SumscanChangedInput, ReadToItsSizeWhenOpened) {
  if (const auto why = tooltest::FaultInjectionUnavailable()) GTEST_SKIP() << "no strace here: " << *why;
  const ChangedInputCase& c = GetParam();
  const std::string content = tooltest::Pattern(c.size, 3);
  tooltest::HeldCallJob job{
      .exe_variable = "SUMSCAN_EXE",
      .default_exe = SUMSCAN_EXE,
      .args = {"input.bin"},
      .setup =
          [&](const ScratchDir& dir) {
            if (c.in_pages) {
              dir.WriteInPieces("input.bin", content, 4096);
            } else {
              dir.Write("input.bin", content);
            }
          },
      .syscall = c.syscall,
      .is_it = [](const std::string& line) { return line.find("/input.bin>") != std::string::npos; },
      .during = [&](const ScratchDir& dir) { c.change(dir); }};
  ScratchDir dir;
  std::string why;
  const auto result = tooltest::RunHolding(job, dir, why);
  ASSERT_TRUE(result) << why;
  ASSERT_TRUE(result->held) << "the call was never seen held";
  EXPECT_EQ(result->run.out, c.out.empty() ? ReferenceWord(content) : c.out);
  EXPECT_EQ(result->run.status, c.status);
}

const std::string kCannotReadInput = CannotRead("input.bin");

INSTANTIATE_TEST_SUITE_P(
    Changes, SumscanChangedInput,
    testing::Values(
        // Below the size from which files are mapped: read.
        ChangedInputCase{"ReadFileCut", "read", 100000, false,
                         [](const ScratchDir& dir) { std::filesystem::resize_file(dir / "input.bin", 1000); },
                         kCannotReadInput, 3},
        ChangedInputCase{"ReadFileGrown", "read", 100000, false,
                         [](const ScratchDir& dir) { dir.Append("input.bin", tooltest::Pattern(5000, 77)); }, "", 0},
        // Mapped in 4 MiB windows; one that came in small pages sends the
        // next part to be read, from where the cut has taken the file.
        ChangedInputCase{"MappedFileCutBeforeARead", "pread64", 12u << 20, true,
                         [](const ScratchDir& dir) { std::filesystem::resize_file(dir / "input.bin", 2u << 20); },
                         kCannotReadInput, 3},
        ChangedInputCase{"MappedFileGrownBeforeARead", "pread64", 12u << 20, true,
                         [](const ScratchDir& dir) { dir.Append("input.bin", tooltest::Pattern(5000, 77)); }, "", 0}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Files past 2 GiB and past 4 GiB are read to their end: a 32-bit off_t
// would fail to open them, and a 32-bit size or offset would wrap. The words
// are Python's binascii.crc_hqx from 0 over the files as the pattern and
// its runs define them (testsupport/large_file.h), computed apart from the
// code that writes them.
struct LargeFileCase {
  const char* name;
  std::uint64_t size;
  const char* expected;
};

void PrintTo(const LargeFileCase& c, std::ostream* os) { *os << c.name; }

class SumscanLargeFile : public testing::TestWithParam<LargeFileCase> {};

TEST_P(SumscanLargeFile, ReadToItsEnd) {
  if (tooltest::DosBuild() && GetParam().size >= (std::uint64_t{1} << 32)) {
    GTEST_SKIP() << "DOS keeps file sizes in 32 bits: FAT32 holds 4 GiB less one byte at most";
  }
  if (const auto why = tooltest::NotInMemory("a file past 2 GiB")) GTEST_SKIP() << *why;
  ScratchDir dir;
  if (const auto why = tooltest::WriteLargeFile(dir / "large.bin", GetParam().size)) GTEST_SKIP() << *why;
  const RunResult run = RunSumscan({"large.bin"}, {.cwd = dir.path(), .prefix = tooltest::LargeFileTimeLimit()});
  EXPECT_EQ(run.out, GetParam().expected);
  EXPECT_EQ(run.status, 0);
}

INSTANTIATE_TEST_SUITE_P(Files, SumscanLargeFile,
                         testing::Values(LargeFileCase{"PastTwoGibibytes", tooltest::kLargeFileSize, "CRC = 42F6"},
                                         LargeFileCase{"PastFourGibibytes", tooltest::kHugeFileSize, "CRC = C549"}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Inputs are opened for reading only: a file that the user may read but not
// write is read. Meaningful only without root, so run as an unprivileged user.
TEST(Sumscan, ReadOnlyInputIsRead) {
  const auto prefix = tooltest::UnprivilegedPrefix();
  if (!prefix) GTEST_SKIP() << "cannot run as an unprivileged user here";
  ScratchDir dir;
  std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
  dir.Write("readonly.bin", "123456789");
  std::filesystem::permissions(dir / "readonly.bin", std::filesystem::perms::owner_read |
                                                         std::filesystem::perms::group_read |
                                                         std::filesystem::perms::others_read);
  const RunResult readable = RunSumscan({"readonly.bin"}, {.cwd = dir.path(), .prefix = *prefix});
  EXPECT_EQ(readable.out, "CRC = 31C3");
  EXPECT_EQ(readable.status, 0);

  if (const auto why = tooltest::NotInMemory("a file that its user may not read")) GTEST_SKIP() << *why;
  dir.Write("secret.bin", "123456789");
  std::filesystem::permissions(dir / "secret.bin", std::filesystem::perms::none);
  const RunResult unreadable = RunSumscan({"secret.bin"}, {.cwd = dir.path(), .prefix = *prefix});
  EXPECT_EQ(unreadable.out, CannotOpen("secret.bin"));
  EXPECT_EQ(unreadable.status, 2);
}

// --- On a terminal ---------------------------------------------------------------

// What a person sees on a terminal, standard output being a pseudo-terminal,
// under every locale of tooltest::kTerminalLocales. A name is passed on as
// the system gave it, however long: a Linux build writes its bytes, a
// Windows console gets the UTF-16 of the argument.
struct TerminalCase {
  const char* name;
  std::vector<std::string> args;
  tooltest::Shown shown;
  int status;
  bool linux_only = false;
};

void PrintTo(const TerminalCase& c, std::ostream* os) { *os << c.name; }

class SumscanOnTerminal : public testing::TestWithParam<TerminalCase> {};

TEST_P(SumscanOnTerminal, ShownAsAPersonReadsIt) {
  const TerminalCase& c = GetParam();
  if (c.linux_only && tooltest::WindowsBuild()) GTEST_SKIP() << "names that are no UTF-8 text: Linux only";
  tooltest::ExpectOnTerminal(
      [&](const std::vector<std::string>& env) {
        ScratchDir dir;
        dir.Write("input.bin", "123456789");
        return RunSumscan(c.args, {.cwd = dir.path(), .env = env, .terminal = true});
      },
      c.shown, c.status);
}

const std::string kLongName = [] {
  std::string name;
  for (int i = 0; i < 2000; ++i) name += "длинное-";  // 30,000 bytes, 16,000 characters
  return name + ".bin";
}();

INSTANTIATE_TEST_SUITE_P(
    Texts, SumscanOnTerminal,
    testing::Values(TerminalCase{"CheckWord", {"input.bin"}, tooltest::Shown().Text("CRC = 31C3"), 0},
                    TerminalCase{"CannotOpen", {"nofile.bin"}, CannotOpenShown("nofile.bin"), 2},
                    // Ends in a newline: nothing is added.
                    TerminalCase{"Usage", {}, tooltest::Shown().Text(kUsage), 1},
                    TerminalCase{"CyrillicName", {"нет.bin"}, CannotOpenShown("нет.bin"), 2},
                    TerminalCase{"GreekAndCjkName", {"λείπει-文件.bin"}, CannotOpenShown("λείπει-文件.bin"), 2},
                    // A surrogate pair in UTF-16, written to a console whole. Wine's
                    // console keeps a code unit per cell and shows each half as U+FFFD.
                    TerminalCase{"NameBeyondTheBmp", {"\U0001F600.bin"},
                                 CannotOpenShown("\U0001F600.bin", "\uFFFD\uFFFD.bin"), 2},
                    TerminalCase{"NameNotUtf8", {Cp866("нет.bin")}, CannotOpenShown(Cp866("нет.bin")), 2, true},
                    // Several times the console's buffer.
                    TerminalCase{"LongName", {kLongName}, CannotOpenShown(kLongName), 2}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A program reading a pipe gets the code page 866 bytes under a UTF-8
// locale as well, and no newline is added.
TEST(SumscanOnTerminal, PipeGetsTheCodePage866Bytes) {
  ScratchDir dir;
  const RunResult run =
      RunSumscan({"nofile.bin"}, {.cwd = dir.path(), .env = tooltest::LocaleEnvironment("ru_RU.UTF-8")});
  EXPECT_EQ(run.out, CannotOpen("nofile.bin"));
  EXPECT_EQ(run.status, 2);
}

// A terminal that takes no write: a check word that did not reach it is a
// failure (3); the other statuses stay as they are.
TEST(SumscanOnTerminal, FailedWritesKeepTheirStatus) {
  if (const auto why = tooltest::FaultInjectionUnavailable()) GTEST_SKIP() << "no fault injection: " << *why;
  const std::vector<std::string> prefix = {"strace", "-qq", "-o", "/dev/null", "-e", "trace=write",
                                           "-e",     "inject=write:error=EIO"};
  ScratchDir dir;
  dir.Write("input.bin", "123456789");
  const std::vector<std::pair<std::vector<std::string>, int>> runs = {
      {{"input.bin"}, 3}, {{"nofile.bin"}, 2}, {{}, 1}};
  for (const auto& [args, status] : runs) {
    SCOPED_TRACE(args.empty() ? "usage" : args[0]);
    const RunResult run = RunSumscan(
        args, {.cwd = dir.path(), .prefix = prefix, .env = tooltest::LocaleEnvironment("C.UTF-8"), .terminal = true});
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.status, status);
  }
}

}  // namespace
