// The code page 866 table and its conversions against iconv, and the
// choices iconv does not make for us ('?' for a character without a byte).
#include "common/cp866.h"

#include <gtest/gtest.h>

#include <string>

#include "testsupport/tool_run.h"

namespace {

using tooltest::Cp866;
using tooltest::IconvUtf16;

TEST(Cp866, EveryByteAsIconvDecodesIt) {
  for (unsigned byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    const std::u16string expected = IconvUtf16(std::string(1, static_cast<char>(byte)), "CP866");
    ASSERT_EQ(expected.size(), 1u);
    EXPECT_EQ(cp866::ToUnicode(static_cast<unsigned char>(byte)), expected[0]);
    // Each character has this byte and no other.
    EXPECT_EQ(cp866::FromUnicode(expected[0]), static_cast<int>(byte));
  }
}

TEST(Cp866, NamesConvertBothWays) {
  std::string every_byte;
  for (unsigned byte = 1; byte < 256; ++byte) every_byte += static_cast<char>(byte);
  const std::u16string utf16 = IconvUtf16(every_byte, "CP866");
  char16_t decoded[256];
  EXPECT_TRUE(cp866::ToUtf16(every_byte.c_str(), decoded));
  EXPECT_TRUE(decoded == utf16);
  char encoded[256];
  EXPECT_TRUE(cp866::FromUtf16(utf16.c_str(), encoded));
  EXPECT_EQ(encoded, every_byte);
}

// A text longer than its buffer is cut, terminated and reported.
TEST(Cp866, LongTextsAreCutInTheirBuffers) {
  char16_t decoded[4];
  EXPECT_FALSE(cp866::ToUtf16("abcdef", decoded));
  EXPECT_TRUE(decoded == std::u16string(u"abc"));
  char encoded[4];
  EXPECT_FALSE(cp866::FromUtf16(u"\U0001F600bcdef", encoded));
  EXPECT_EQ(std::string(encoded), "?bc");
  EXPECT_TRUE(cp866::FromUtf16(u"abc", encoded));
}

// One '?' per character the code page lacks, whatever its UTF-16 length.
TEST(Cp866, CharactersWithoutAByteBecomeQuestionMarks) {
  struct Row {
    const char* name;
    std::u16string utf16;
    std::string cp866;
  };
  const Row rows[] = {
      {"Greek", u"λείπει.bin", "??????.bin"},
      {"Cjk", u"文件.bin", "??.bin"},
      {"BeyondTheBmp", u"\U0001F600.bin", "?.bin"},
      {"Mixed", u"Дα€Ё", Cp866("Д") + "??" + Cp866("Ё")},
      {"FirstBeyondAscii", u"\u0080.bin", "?.bin"},
      {"UnpairedHighSurrogate", std::u16string{u'a', char16_t{0xD83D}, u'b'}, "a?b"},
      {"UnpairedLowSurrogate", std::u16string{char16_t{0xDE00}, u'b'}, "?b"},
      {"HighSurrogateAtTheEnd", std::u16string{u'a', char16_t{0xD83D}}, "a?"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    char encoded[64];
    EXPECT_TRUE(cp866::FromUtf16(row.utf16.c_str(), encoded));
    EXPECT_EQ(encoded, row.cp866);
  }
}

}  // namespace
