// UTF-8 against iconv over every character, and the replacement of byte
// strings that spell none; UTF-16's surrogate pairs against iconv's.
#include "common/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/utf16.h"

#include "testsupport/tool_run.h"

namespace {

// Every character: U+0000..U+10FFFF without the surrogates.
std::u32string EveryCharacter() {
  std::u32string text;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c < 0xD800 || c > 0xDFFF) text.push_back(c);
  }
  return text;
}

std::string Utf32Le(const std::u32string& text) {
  std::string le;
  for (const char32_t c : text) {
    for (int k = 0; k < 4; ++k) le.push_back(static_cast<char>((c >> (8 * k)) & 0xFF));
  }
  return le;
}

TEST(Utf8, EveryCharacterAsIconvWritesIt) {
  const std::u32string every = EveryCharacter();
  const std::string expected = tooltest::Iconv(Utf32Le(every), "UTF-32LE", "UTF-8");
  std::string encoded;
  for (const char32_t c : every) {
    char bytes[4];
    encoded.append(bytes, utf8::Encode(c, bytes));
  }
  EXPECT_TRUE(encoded == expected);

  // Back again, NUL aside: it ends a string.
  std::u32string decoded;
  const std::string text = expected.substr(1);
  for (const char* next = text.c_str(); *next != '\0';) decoded.push_back(utf8::Decode(next));
  EXPECT_TRUE(decoded == every.substr(1));

  // The validator takes the whole of it.
  utf8::Validator check;
  for (const char byte : expected) check.Add(static_cast<std::uint8_t>(byte));
  EXPECT_TRUE(check.Complete());
}

// Each byte that starts no well-formed sequence is one U+FFFD, and the next
// byte is read afresh: a character after it is never swallowed. The
// validator refuses each such string.
TEST(Utf8, IllFormedBytesAreReplacedOneByOne) {
  constexpr char32_t R = utf8::kReplacement;
  struct Row {
    const char* name;
    std::string bytes;
    std::u32string expected;
  };
  const Row rows[] = {
      {"StrayContinuation", "a\x80" "b", {U'a', R, U'b'}},
      {"OverlongSlash", "\xC0\xAF", {R, R}},
      {"OverlongTwoBytesC1", "\xC1\xBF", {R, R}},
      {"OverlongThreeBytes", "\xE0\x80\xAF", {R, R, R}},
      {"Surrogate", "\xED\xA0\x80", {R, R, R}},
      {"BeyondU10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
      {"FarBeyondU10FFFF", "\xF4\xBF\xBF\xBF", {R, R, R, R}},
      {"NoSuchLead", "\xF5\x80", {R, R}},
      {"CutByTheEnd", "a\xE2\x82", {U'a', R, R}},
      {"CutByAnAsciiByte", "\xD0" "A\xD0\x96", {R, U'A', U'Ж'}},
      {"Cp866Word", "\xAD\xA5\xE2", {R, R, R}},  // "нет" in code page 866
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::u32string decoded;
    for (const char* next = row.bytes.c_str(); *next != '\0';) decoded.push_back(utf8::Decode(next));
    EXPECT_TRUE(decoded == row.expected);
    // Whatever Decode replaces, the validator refuses.
    utf8::Validator check;
    for (const char byte : row.bytes) check.Add(static_cast<std::uint8_t>(byte));
    EXPECT_FALSE(check.Complete());
  }
}

// Every character beyond U+FFFF as iconv writes it in UTF-16, and back;
// a unit is a high or a low surrogate exactly when iconv writes it as one.
TEST(Utf16, SurrogatePairsAsIconvWritesThem) {
  std::u32string beyond;
  for (char32_t c = 0x10000; c <= 0x10FFFF; ++c) beyond.push_back(c);
  const std::u16string expected = tooltest::IconvUtf16(Utf32Le(beyond), "UTF-32LE");
  ASSERT_EQ(expected.size(), 2 * beyond.size());

  std::u16string split;
  std::size_t not_joined = 0;
  std::vector<bool> high(0x10000), low(0x10000);
  for (std::size_t i = 0; i < beyond.size(); ++i) {
    const utf16::SurrogatePair pair = utf16::Split(beyond[i]);
    split += pair.high;
    split += pair.low;
    high[expected[2 * i]] = true;
    low[expected[2 * i + 1]] = true;
    if (utf16::Join(expected[2 * i], expected[2 * i + 1]) != beyond[i]) ++not_joined;
  }
  EXPECT_TRUE(split == expected);
  EXPECT_EQ(not_joined, 0u);
  for (char32_t unit = 0; unit <= 0xFFFF; ++unit) {
    if (utf16::IsHighSurrogate(unit) != high[unit] || utf16::IsLowSurrogate(unit) != low[unit]) {
      ADD_FAILURE() << "unit " << std::hex << static_cast<unsigned>(unit);
    }
  }
}

}  // namespace
