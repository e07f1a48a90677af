// Code page 866 (DOS Cyrillic), the one table of it for both tools: console
// texts kept as readable UTF-8 in the source and turned into its bytes at
// compile time, and file names converted between its bytes and UTF-16.
// Nothing here depends on the locale, a conversion library or the code
// pages a system has installed.
#pragma once

#include <cstddef>

#include "common/code_page.h"
#include "common/utf16.h"

namespace cp866 {

// The characters of the bytes 0x80..0xFF, a row of sixteen per line as in
// the code page's chart; bytes below 0x80 are ASCII. Every entry is checked
// against iconv's CP866 by the tests.
inline constexpr code_page::UpperHalf kUpperHalf =
    u"АБВГДЕЖЗИЙКЛМНОП"
    u"РСТУФХЦЧШЩЪЫЬЭЮЯ"
    u"абвгдежзийклмноп"
    u"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    u"└┴┬├─┼╞╟╚╔╩╦╠═╬╧"
    u"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    u"рстуфхцчшщъыьэюя"
    u"ЁёЄєЇїЎў°∙·√№¤■\u00A0";

// The character of a byte: every byte has one.
constexpr char16_t ToUnicode(unsigned char byte) { return code_page::ToUnicode(kUpperHalf, byte); }

// The byte of a character, or -1 when the code page has none (0..255
// otherwise). A linear search: names are short, and messages are done at
// compile time.
constexpr int FromUnicode(char32_t character) {
  if (character < 0x80) return static_cast<int>(character);
  for (int i = 0; i < 128; ++i) {
    if (kUpperHalf[i] == character) return 0x80 + i;
  }
  return -1;
}

// The NUL-terminated code page 866 `bytes` in UTF-16 (code_page::ToUtf16).
template <class Char, std::size_t N>
constexpr bool ToUtf16(const char* bytes, Char (&out)[N]) {
  return code_page::ToUtf16(kUpperHalf, bytes, out);
}

// The NUL-terminated UTF-16 `text` in code page 866 bytes in `out`. Each
// character the code page lacks becomes one '?': a surrogate pair (a
// character beyond U+FFFF) as much as an unpaired surrogate. A text longer
// than `out` is cut, and the result is then false.
template <class Char, std::size_t N>
constexpr bool FromUtf16(const Char* text, char (&out)[N]) {
  std::size_t length = 0;
  std::size_t i = 0;
  for (; text[i] != Char{0} && length + 1 < N; ++i) {
    const auto unit = static_cast<char32_t>(text[i]);
    if (utf16::IsHighSurrogate(unit) && utf16::IsLowSurrogate(static_cast<char32_t>(text[i + 1]))) ++i;
    const int byte = FromUnicode(unit);  // never a byte for a surrogate
    out[length++] = byte < 0 ? '?' : static_cast<char>(byte);
  }
  out[length] = '\0';
  return text[i] == Char{0};
}

// Not constexpr: reached while the compiler makes a Text, its call stops the
// compilation, and the compiler's note shows the reason. (A throw would do
// the same, but a build without exceptions rejects every throw.)
inline void NotACodePage866Text(const char* reason) { static_cast<void>(reason); }

// A NUL-terminated code page 866 text made from a UTF-8 literal of N code
// units. Each non-ASCII character allowed here takes two UTF-8 units and
// one byte, so N bytes always hold the result. A character that is neither
// ASCII nor a two-unit character of the code page (Cyrillic letters, °, ·,
// ¤, no-break space) stops the compilation.
template <std::size_t N>
struct Text {
  char bytes[N]{};

  consteval Text(const char8_t (&utf8)[N]) {
    std::size_t out = 0;
    for (std::size_t in = 0; in + 1 < N;) {
      const unsigned lead = utf8[in];
      if (lead < 0x80) {
        bytes[out++] = static_cast<char>(lead);
        in += 1;
        continue;
      }
      // Cyrillic letters are two-unit sequences: 110xxxxx 10xxxxxx.
      if ((lead & 0xE0) != 0xC0 || in + 2 >= N) NotACodePage866Text("not a two-unit UTF-8 character");
      const unsigned next = utf8[in + 1];
      if ((next & 0xC0) != 0x80) NotACodePage866Text("broken UTF-8 sequence");
      const int byte = FromUnicode(((lead & 0x1F) << 6) | (next & 0x3F));
      if (byte < 0) NotACodePage866Text("character has no code page 866 byte");
      bytes[out++] = static_cast<char>(byte);
      in += 2;
    }
  }

  constexpr const char* c_str() const { return bytes; }
};

}  // namespace cp866
