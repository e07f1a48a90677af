// The DOS layer's calls as DOS itself answers them: doscalls.exe
// (doscalls.cc) in DOSBox, on names that DOS's rules decide. The file
// interface's same-file check and its refusal of devices build on these
// answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/tool_run.h"

namespace {

using tooltest::ConsoleText;
using tooltest::RunResult;
using tooltest::ScratchDir;

class DosCalls : public testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DOSCALLS_EXE") == nullptr) GTEST_SKIP() << "runs in the dos suite alone (DOS_BUILD_DIR)";
    dir_.Write("a.bin", "x");
    std::filesystem::create_directory(dir_ / "sub");
  }

  RunResult Run(const std::vector<std::string>& args) {
    return tooltest::RunTool("DOSCALLS_EXE", "", args, {.cwd = dir_.path()});
  }

  // The names in the folder, sorted.
  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  ScratchDir dir_;
};

struct NameCase {
  const char* name;
  const char* line;  // what doscalls prints for it, without the line end
};

// One run for the whole table: a run of DOSBox costs most of a second.
TEST_F(DosCalls, TrueNameAndOpenAnswerByDosRules) {
  const std::vector<NameCase> cases{
      // One file under every spelling: TRUENAME gives each the same name.
      {"a.bin", "a.bin C:\\A.BIN F F"},
      {"A.BIN", "A.BIN C:\\A.BIN F F"},
      {"sub\\..\\a.bin", "sub\\..\\a.bin C:\\A.BIN F F"},
      {"sub/../.\\a.bin", "sub/../.\\a.bin C:\\A.BIN F F"},
      {"c:a.bin", "c:a.bin C:\\A.BIN F F"},
      // A file that is not there yet has its canonical name too.
      {"new.bin", "new.bin C:\\NEW.BIN E02 E02"},
      {"nodir\\x.bin", "nodir\\x.bin C:\\NODIR\\X.BIN E03 E03"},
      // A folder is no file; 5 is "access denied".
      {"sub", "sub C:\\SUB E05 E05"},
      // Devices, with or without an extension, open as character devices.
      {"nul", "nul C:\\NUL D D"},
      {"CON.TXT", "CON.TXT C:\\CON.TXT D D"},
      {"aux.bin", "aux.bin C:\\AUX.BIN D D"},
      {"com1", "com1 C:\\COM1 D D"},
      {"prn", "prn C:\\PRN D D"},
  };
  std::vector<std::string> names;
  std::string expected;
  for (const NameCase& c : cases) {
    names.emplace_back(c.name);
    expected += std::string(c.line) + "\n";
  }
  const RunResult run = Run(names);
  EXPECT_EQ(run.out, ConsoleText(expected));
  EXPECT_EQ(run.status, 0);
}

// COM3, COM4, LPT2 and LPT3 are devices on every DOS, whatever ports the
// machine has.
TEST_F(DosCalls, EveryPortNameIsADevice) {
  if (!tooltest::InDosboxX()) GTEST_SKIP() << "DOSBox 0.74 has no COM3, COM4, LPT2 or LPT3, and makes files of those names";
  const RunResult run = Run({"com3", "COM4.BIN", "lpt2", "Lpt3.txt"});
  EXPECT_EQ(run.out, ConsoleText("com3 C:\\COM3 D D\nCOM4.BIN C:\\COM4.BIN D D\nlpt2 C:\\LPT2 D D\nLpt3.txt C:\\LPT3.TXT D D\n"));
  EXPECT_EQ(run.status, 0);
}

// Create makes a file, or empties one, and Write fills it; the names of
// new files come back to the host in lower case (testsupport/dosbox_run.sh).
TEST_F(DosCalls, CreateMakesOrEmptiesAFile) {
  dir_.Write("old.bin", "a longer content than the name");
  const RunResult run = Run({"+new.bin", "+old.bin", "+nodir\\x.bin"});
  EXPECT_EQ(run.out, ConsoleText("+new.bin C\n+old.bin C\n+nodir\\x.bin E03\n"));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(dir_.Read("new.bin"), "new.bin");
  EXPECT_EQ(dir_.Read("old.bin"), "old.bin");
}

// The image through the back end: its new file, beside the output under a
// name of its own kind that is free (out.~rw is another's here), takes the
// output's name; Ctrl+C while it is written removes it and ends the program
// with status 130, the earlier image kept.
TEST_F(DosCalls, ImageTakesItsNameWhenWholeAndCtrlCRemovesIt) {
  dir_.Write("out.bin", "earlier");
  dir_.Write("out.~rw", "another's");
  const std::vector<std::string> before = Listing();
  const RunResult interrupted = Run({"!out.bin", "=out.bin"});
  EXPECT_EQ(interrupted.out, "!out.bin");
  EXPECT_EQ(interrupted.status, 130);
  EXPECT_EQ(dir_.Read("out.bin"), "earlier");
  EXPECT_EQ(Listing(), before);

  const RunResult run = Run({"=out.bin", "=new.bin"});
  EXPECT_EQ(run.out, ConsoleText("=out.bin C\n=new.bin C\n"));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(dir_.Read("out.bin"), "out.bin");
  EXPECT_EQ(dir_.Read("new.bin"), "new.bin");
  EXPECT_EQ(dir_.Read("out.~rw"), "another's");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"a.bin", "new.bin", "out.bin", "out.~rw", "sub"}));
}

// An earlier image with the read-only attribute is refused and kept, as
// DOS refuses to create over it. DOSBox-X keeps attributes on a host
// folder and lets such a file be opened for writing all the same.
TEST_F(DosCalls, ReadOnlyImageIsKept) {
  if (!tooltest::InDosboxX()) GTEST_SKIP() << "DOSBox 0.74 sets no attribute on a host folder's file";
  dir_.Write("out.bin", "earlier");
  const RunResult run = Run({"^out.bin", "=out.bin"});
  EXPECT_EQ(run.out, ConsoleText("^out.bin C\n=out.bin E\n"));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(dir_.Read("out.bin"), "earlier");
}

}  // namespace
