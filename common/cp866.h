// Console texts are kept as readable UTF-8 in the source and turned into
// code page 866 (DOS Cyrillic) bytes at compile time, so nothing depends on
// the locale or a conversion library at run time.
#pragma once

#include <cstddef>

namespace cp866 {

// A NUL-terminated code page 866 text made from a UTF-8 literal of N code
// units. Each Cyrillic letter takes two UTF-8 units and one byte here, so N
// bytes always hold the result. A character outside ASCII and the Russian
// alphabet stops the compilation.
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
      if ((lead & 0xE0) != 0xC0 || in + 2 >= N) throw "not a two-unit UTF-8 letter";
      const unsigned next = utf8[in + 1];
      if ((next & 0xC0) != 0x80) throw "broken UTF-8 sequence";
      bytes[out++] = static_cast<char>(FromCodePoint(((lead & 0x1F) << 6) | (next & 0x3F)));
      in += 2;
    }
  }

  constexpr const char* c_str() const { return bytes; }

 private:
  // The Russian letters of code page 866; every other character is refused.
  static consteval unsigned FromCodePoint(unsigned cp) {
    if (cp >= 0x0410 && cp <= 0x043F) return cp - 0x0410 + 0x80;  // А..Я, а..п
    if (cp >= 0x0440 && cp <= 0x044F) return cp - 0x0440 + 0xE0;  // р..я
    if (cp == 0x0401) return 0xF0;                                 // Ё
    if (cp == 0x0451) return 0xF1;                                 // ё
    throw "character has no code page 866 byte here";
  }
};

}  // namespace cp866
