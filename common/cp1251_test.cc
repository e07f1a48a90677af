// The code page 1251 table against iconv, and the rule that tells a code
// page 1251 text from one in 866, on texts from both written by iconv.
#include "common/cp1251.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "testsupport/tool_run.h"

namespace {

using tooltest::Cp866;
using tooltest::Iconv;
using tooltest::IconvUtf16;

std::string Cp1251(const std::string& utf8) { return Iconv(utf8, "UTF-8", "CP1251"); }

// 98h, the one byte without a character, is the one iconv refuses.
TEST(Cp1251, EveryByteAsIconvDecodesIt) {
  for (unsigned byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    const std::string one(1, static_cast<char>(byte));
    if (byte == 0x98) {
      EXPECT_THROW(IconvUtf16(one, "CP1251"), std::runtime_error);
      EXPECT_EQ(cp1251::ToUnicode(0x98), u'\uFFFD');
      continue;
    }
    const std::u16string expected = IconvUtf16(one, "CP1251");
    ASSERT_EQ(expected.size(), 1u);
    EXPECT_EQ(cp1251::ToUnicode(static_cast<unsigned char>(byte)), expected[0]);
  }
}

TEST(Cp1251, NamesDecodeIntoUtf16) {
  std::string every_byte;
  for (unsigned byte = 1; byte < 256; ++byte) {
    if (byte != 0x98) every_byte += static_cast<char>(byte);
  }
  char16_t decoded[256];
  EXPECT_TRUE(cp1251::ToUtf16(every_byte.c_str(), decoded));
  EXPECT_TRUE(decoded == IconvUtf16(every_byte, "CP1251"));
  // A text longer than its buffer is cut, terminated and reported.
  char16_t small[4];
  EXPECT_FALSE(cp1251::ToUtf16(Cp1251("образ").c_str(), small));
  EXPECT_TRUE(small == std::u16string(u"обр"));
}

bool PassesFor1251(const std::string& bytes) {
  cp1251::Detector detector;
  for (const char c : bytes) detector.Add(static_cast<std::uint8_t>(c));
  return detector.Likely();
}

// The rule's edges, each case one byte or pair away from the other answer.
// Its error over a dictionary is measured by docs/tools/cp1251_cp866_rate.py.
TEST(Cp1251, DetectorTellsCodePage1251From866) {
  struct Row {
    const char* name;
    std::string bytes;
    bool cp1251;
  };
  const Row rows[] = {
      {"Ascii", "OUTNAME:\nout.bin\n", false},
      {"Cp1251Name", "OUTNAME:\n" + Cp1251("образ.bin") + "\n", true},
      {"Cp1251Comment", Cp1251("; прошивка для стенда\n") + "OUTNAME:\nout.bin\n", true},
      {"Cp1251Capitals", Cp1251("ОБРАЗ.BIN"), false},  // no lower-case pair
      {"Cp1251WithoutTellingLetter", Cp1251("блок.bin"), false},
      {"Cp1251YoAndNumberSign", Cp1251("Ёлка ёж №2 образ"), true},
      {"Cp1251Dash", Cp1251("образ — блок"), false},  // 97h is no letter
      {"LettersApartAreNoPair", Cp1251("к р"), false},
      {"PairInEitherOrder", Cp1251("рк"), true},
      {"SWithAToP", Cp1251("ас"), false},             // F1h counts for neither
      {"TwoTellingLetters", Cp1251("ты"), false},
      {"Cp866Name", Cp866("образ.bin"), false},
      {"Cp866LettersRToYa", Cp866("тушь.bin"), false},  // all E0..EF
      {"Cp866YoInAWord", Cp866("чёрт.bin"), false},
      {"Cp866CapitalYoBeforeRToYa", Cp866("Ёрш.bin"), true},  // the one dictionary word
      {"Cp866Box", Cp866("; ╔════╗\n; ║ чуть ║\n; ╚════╝\n"), false},
      {"Cp866RulesAndSigns", Cp866("; ════\n; ■ тушь 25°\n"), false},
      {"Cp866SignBesideRToYa", Cp866("тушь■"), true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(PassesFor1251(row.bytes), row.cp1251);
  }
}

}  // namespace
