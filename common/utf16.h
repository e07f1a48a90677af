// UTF-16's surrogate pairs: a character beyond U+FFFF as its two code
// units, and the two units back as the character. Each unit is taken as a
// char32_t, whatever type held it (char16_t, or wchar_t on Windows).
#pragma once

namespace utf16 {

constexpr bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

struct SurrogatePair {
  char16_t high;
  char16_t low;
};

// The units of `character`, U+10000..U+10FFFF: ten bits in each.
constexpr SurrogatePair Split(char32_t character) {
  const char32_t offset = character - 0x10000;
  return {static_cast<char16_t>(0xD800 + (offset >> 10)), static_cast<char16_t>(0xDC00 + (offset & 0x3FF))};
}

// The character of a high and a low surrogate.
constexpr char32_t Join(char32_t high, char32_t low) { return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00); }

}  // namespace utf16
