// What the 8-bit code pages share: bytes below 0x80 are ASCII, and a table
// of 128 characters, one row of sixteen per line as in the code page's
// chart, gives those of 0x80..0xFF, every one in the Basic Multilingual
// Plane.
#pragma once

#include <cstddef>

namespace code_page {

using UpperHalf = char16_t[128 + 1];  // the characters and the terminator

constexpr char16_t ToUnicode(const UpperHalf& table, unsigned char byte) {
  return byte < 0x80 ? char16_t{byte} : table[byte - 0x80];
}

// The NUL-terminated `bytes` decoded into `out` as UTF-16 code units of
// type Char (char16_t, or wchar_t on Windows): one unit per byte. Fixed
// buffers, no allocation: a text longer than `out` is cut, and the result
// is then false.
template <class Char, std::size_t N>
constexpr bool ToUtf16(const UpperHalf& table, const char* bytes, Char (&out)[N]) {
  std::size_t i = 0;
  for (; bytes[i] != '\0' && i + 1 < N; ++i) out[i] = static_cast<Char>(ToUnicode(table, static_cast<unsigned char>(bytes[i])));
  out[i] = Char{0};
  return bytes[i] == '\0';
}

}  // namespace code_page
