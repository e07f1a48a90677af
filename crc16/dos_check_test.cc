// The table kernel as the DOS build runs it: crc16dos.exe in DOSBox, its
// check words held against the reference definition here. It
// reads its files through the DOS layer's open, read and close, and prints
// through its write, so the layer's command line, file calls and status
// are tested along with the kernel.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "crc16/crc16.h"
#include "crc16/dos_check.h"
#include "testsupport/tool_run.h"

namespace {

using tooltest::ConsoleText;
using tooltest::RunResult;
using tooltest::ScratchDir;

struct Vector {
  std::string name;
  std::string bytes;
};

// "NAME XXXX" with the reference's word, as crc16dos prints it.
std::string Line(const Vector& v) {
  char word[8];
  std::snprintf(word, sizeof word, " %04X\n",
                Crc16Bitwise(0, reinterpret_cast<const std::uint8_t*>(v.bytes.data()), v.bytes.size()));
  return v.name + word;
}

class Crc16Dos : public testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("CRC16DOS_EXE") == nullptr) GTEST_SKIP() << "runs in the dos suite alone (DOS_BUILD_DIR)";
  }

  // Writes the vectors into the scratch directory and runs crc16dos on
  // their names and then on `more`.
  RunResult Run(const std::vector<Vector>& vectors, const std::vector<std::string>& more = {}) {
    std::vector<std::string> names;
    for (const Vector& v : vectors) {
      dir_.Write(v.name, v.bytes);
      names.push_back(v.name);
    }
    names.insert(names.end(), more.begin(), more.end());
    return tooltest::RunTool("CRC16DOS_EXE", "", names, {.cwd = dir_.path()});
  }

  ScratchDir dir_;
};

// The catalogue's check value, then sizes around the kernel's 8-byte words
// and crc16dos's reads (its chunks end at every offset modulo 8), random
// bytes, and the bytes that a text-mode read would change.
TEST_F(Crc16Dos, TableKernelMatchesTheReference) {
  std::mt19937 random(17);
  std::vector<Vector> vectors;
  constexpr std::size_t kChunk = kDosCheckChunkSize;
  const std::vector<std::size_t> sizes{0, 1, 7, 8, 9, 17, 255, kChunk - 1, kChunk, kChunk + 1, 3 * kChunk + 5,
                                       65536 + 3};
  for (const std::size_t size : sizes) {
    char name[16];
    std::snprintf(name, sizeof name, "v%zu.bin", vectors.size());
    Vector v{name, std::string(size, '\0')};
    for (char& c : v.bytes) c = static_cast<char>(random());
    vectors.push_back(v);
  }
  vectors.push_back({"ctrl.bin", std::string("\r\n\x1a\x00\xff", 5)});
  std::string expected = "123456789 31C3\n";
  for (const Vector& v : vectors) expected += Line(v);

  const RunResult run = Run(vectors);
  EXPECT_EQ(run.out, ConsoleText(expected));
  EXPECT_EQ(run.status, 0);
}

// A file that DOS cannot open ends the run with status 2, after the lines
// of the files before it.
TEST_F(Crc16Dos, UnopenableFileGivesStatus2) {
  const Vector before{"first.bin", "123"};
  const RunResult run = Run({before}, {"missing.bin", "first.bin"});
  EXPECT_EQ(run.out, ConsoleText("123456789 31C3\n" + Line(before)));
  EXPECT_EQ(run.status, 2);
}

}  // namespace
