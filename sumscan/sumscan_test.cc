// End-to-end tests of the sumscan executable: real files in a scratch
// directory, every byte of standard output and the exit status compared.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/tool_run.h"

namespace {

using tooltest::ConsoleText;
using tooltest::Cp866;
using tooltest::RunOptions;
using tooltest::RunResult;
using tooltest::ScratchDir;

RunResult RunSumscan(const std::vector<std::string>& args, RunOptions options) {
  return tooltest::RunTool("SUMSCAN_EXE", SUMSCAN_EXE, args, options);
}

std::string CannotOpen(const std::string& name) { return Cp866("Не могу открыть файл ") + name; }

// Expected check words come from an independent implementation
// (Python's binascii.crc_hqx with initial value 0).
struct CheckWordCase {
  const char* name;
  std::string content;
  const char* expected;
};

void PrintTo(const CheckWordCase& c, std::ostream* os) { *os << c.name; }

// Byte i is (131 i + i / 256) mod 256: no period within a read chunk.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 256) & 0xFF);
  return bytes;
}

class SumscanCheckWord : public testing::TestWithParam<CheckWordCase> {};

TEST_P(SumscanCheckWord, PrintsTheWordWithoutNewline) {
  ScratchDir dir;
  dir.Write("input.bin", GetParam().content);
  const RunResult run = RunSumscan({"input.bin"}, {.cwd = dir.path()});
  EXPECT_EQ(run.out, GetParam().expected);
  EXPECT_EQ(run.status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SumscanCheckWord,
    testing::Values(CheckWordCase{"Empty", "", "CRC = 0000"},
                    CheckWordCase{"CheckValue", "123456789", "CRC = 31C3"},
                    CheckWordCase{"LeadingZeros", std::string("\x00\x89", 2), "CRC = 00A1"},
                    // No text-mode translation: CR, LF, 0x1A and NUL all count.
                    CheckWordCase{"ControlBytes", std::string("\r\n\x1a\x00\xff", 5), "CRC = D383"},
                    // Several 1 MiB reads, the last one short: the word chains across them.
                    CheckWordCase{"ManyReads", Pattern(2'621'441), "CRC = 25E5"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(Sumscan, WrongArgumentCountPrintsUsage) {
  const std::string usage = ConsoleText(Cp866(
      "\nФормат командной строки - \n"
      "  sumscan.exe fileName\n"
      "   где\n"
      "     fileName - название входного файла,\n"
      "                для которого подсчитывается\n"
      "                слово CRC по стандартному\n"
      "                алгоритму\n"
      "\n"));
  ScratchDir dir;
  dir.Write("a", "x");
  for (const auto& args : std::vector<std::vector<std::string>>{{}, {"a", "a"}, {"a", "b", "c"}}) {
    SCOPED_TRACE(args.size());
    const RunResult run = RunSumscan(args, {.cwd = dir.path()});
    EXPECT_EQ(run.out, usage);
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
    const RunResult run = RunSumscan({name}, {.cwd = dir.path()});
    EXPECT_EQ(run.out, CannotOpen(name));
    EXPECT_EQ(run.status, 2);
  }
}

TEST(Sumscan, LongNamesAreUsedWhole) {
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

TEST(Sumscan, ReadErrorGivesNoCheckWord) {
  // Reading the tool's own memory from offset 0 fails with EIO.
  const RunResult run = RunSumscan({"/proc/self/mem"}, {});
  EXPECT_EQ(run.out, Cp866("не могу прочитать файл ") + "/proc/self/mem");
  EXPECT_EQ(run.status, 3);
}

TEST(Sumscan, UnwritableStandardOutputFails) {
  ScratchDir dir;
  dir.Write("input.bin", "123456789");
  const RunResult run = RunSumscan({"input.bin"}, {.cwd = dir.path(), .stdout_file = "/dev/full"});
  EXPECT_EQ(run.status, 3);
}

// Inputs are opened for reading only: a file that the user may read but not
// write is read. Meaningful only without root, so run as an unprivileged user.
TEST(Sumscan, ReadOnlyInputIsRead) {
  const auto prefix = tooltest::UnprivilegedPrefix();
  if (!prefix) GTEST_SKIP() << "cannot run as an unprivileged user here";
  ScratchDir dir;
  std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
  dir.Write("readonly.bin", "123456789");
  dir.Write("secret.bin", "123456789");
  std::filesystem::permissions(dir / "readonly.bin", std::filesystem::perms::owner_read |
                                                         std::filesystem::perms::group_read |
                                                         std::filesystem::perms::others_read);
  std::filesystem::permissions(dir / "secret.bin", std::filesystem::perms::none);

  const RunResult readable = RunSumscan({"readonly.bin"}, {.cwd = dir.path(), .prefix = *prefix});
  EXPECT_EQ(readable.out, "CRC = 31C3");
  EXPECT_EQ(readable.status, 0);
  const RunResult unreadable = RunSumscan({"secret.bin"}, {.cwd = dir.path(), .prefix = *prefix});
  EXPECT_EQ(unreadable.out, CannotOpen("secret.bin"));
  EXPECT_EQ(unreadable.status, 2);
}

}  // namespace
