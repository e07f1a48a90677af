// Code page 1251 (Windows Cyrillic), as a Russian Windows saves "ANSI"
// text: its bytes decoded into UTF-16 for the Windows file names of a
// romweld.ini written so, and the rule that tells such a file from code
// page 866 (docs/encodings.md gives its measured error). Nothing here
// depends on the locale, a conversion library or the code pages a system
// has installed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/code_page.h"

namespace cp1251 {

// The characters of the bytes 0x80..0xFF, a row of sixteen per line, as
// Microsoft defines the code page (the Unicode Consortium's mapping
// MICSFT/WINDOWS/CP1251.TXT); 0x98 has no character there and reads as
// U+FFFD. Bytes below 0x80 are ASCII. Every entry is checked against
// iconv's CP1251 by the tests.
inline constexpr code_page::UpperHalf kUpperHalf =
    u"ЂЃ‚ѓ„…†‡€‰Љ‹ЊЌЋЏ"
    u"ђ‘’“”•–—\uFFFD™љ›њќћџ"
    u"\u00A0ЎўЈ¤Ґ¦§Ё©Є«¬\u00AD®Ї"
    u"°±Ііґµ¶·ё№є»јЅѕї"
    u"АБВГДЕЖЗИЙКЛМНОП"
    u"РСТУФХЦЧШЩЪЫЬЭЮЯ"
    u"абвгдежзийклмноп"
    u"рстуфхцчшщъыьэюя";

// The character of a byte; U+FFFD for 0x98.
constexpr char16_t ToUnicode(unsigned char byte) { return code_page::ToUnicode(kUpperHalf, byte); }

// The NUL-terminated code page 1251 `bytes` in UTF-16 (code_page::ToUtf16).
template <class Char, std::size_t N>
constexpr bool ToUtf16(const char* bytes, Char (&out)[N]) {
  return code_page::ToUtf16(kUpperHalf, bytes, out);
}

// Whether 8-bit text that is not UTF-8 is code page 1251 rather than 866,
// fed its bytes one at a time. It is when
//  - every byte above 0x7F is a letter of 1251 (C0..FF, A8 Ё, B8 ё) or its
//    sign № (B9): 866's А..Я, а..п but и, and the pseudographics B0..BF
//    that make the sides of every box, rule a file out; and
//  - somewhere а..п (E0..EF) stands beside р or т..я (F0, F2..FF), in
//    either order: in 866 that is a letter р..я beside Ё or a sign
//    (Є є Ї ї Ў ў ° ∙ · √ № ¤ ■, no-break space), which Russian text does
//    not write. F1 is с in 1251 and ё in 866, so it counts for neither.
class Detector {
 public:
  constexpr void Add(std::uint8_t byte) {
    if (byte >= 0x80 && byte < 0xC0 && byte != 0xA8 && byte != 0xB8 && byte != 0xB9) other_ = true;
    if ((FirstHalf(last_) && Telling(byte)) || (Telling(last_) && FirstHalf(byte))) pair_ = true;
    last_ = byte;
  }

  constexpr bool Likely() const { return pair_ && !other_; }

 private:
  static constexpr bool FirstHalf(std::uint8_t byte) { return byte >= 0xE0 && byte <= 0xEF; }
  static constexpr bool Telling(std::uint8_t byte) { return byte == 0xF0 || byte >= 0xF2; }

  bool pair_ = false;
  bool other_ = false;
  std::uint8_t last_ = 0;
};

}  // namespace cp1251
