// UTF-8, strict as RFC 3629 defines it (no overlong forms, no surrogates,
// nothing above U+10FFFF), as a terminal shows it and as romweld.ini may be
// written: one character to its bytes, the next character of a byte string,
// whether bytes are UTF-8 at all, and UTF-8 as UTF-16 for Windows names. No
// locale and no conversion library are involved.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/utf16.h"

namespace utf8 {

// The character that stands for bytes that spell none.
inline constexpr char32_t kReplacement = 0xFFFD;

// Checks bytes one at a time: a file is valid UTF-8 when every byte was
// accepted and Complete() holds at the end.
class Validator {
 public:
  constexpr void Add(std::uint8_t byte) {
    if (!valid_) return;
    if (pending_ == 0) {
      if (byte < 0x80) return;
      multibyte_ = true;
      // Lead bytes and the range their second byte must fall in.
      if (byte >= 0xC2 && byte <= 0xDF) {
        Expect(1, 0x80, 0xBF);
      } else if (byte == 0xE0) {
        Expect(2, 0xA0, 0xBF);  // no overlong three-byte form
      } else if (byte == 0xED) {
        Expect(2, 0x80, 0x9F);  // no surrogate
      } else if (byte >= 0xE1 && byte <= 0xEF) {
        Expect(2, 0x80, 0xBF);
      } else if (byte == 0xF0) {
        Expect(3, 0x90, 0xBF);  // no overlong four-byte form
      } else if (byte >= 0xF1 && byte <= 0xF3) {
        Expect(3, 0x80, 0xBF);
      } else if (byte == 0xF4) {
        Expect(3, 0x80, 0x8F);  // nothing above U+10FFFF
      } else {
        valid_ = false;  // a stray continuation byte, C0, C1, F5..FF
      }
      return;
    }
    if (byte < low_ || byte > high_) {
      valid_ = false;
      return;
    }
    --pending_;
    low_ = 0x80;
    high_ = 0xBF;
  }

  // No byte so far broke the rules.
  constexpr bool Valid() const { return valid_; }
  // Valid so far, and no sequence left open.
  constexpr bool Complete() const { return valid_ && pending_ == 0; }
  // At least one character beyond ASCII was seen.
  constexpr bool Multibyte() const { return multibyte_; }

 private:
  constexpr void Expect(int count, std::uint8_t low, std::uint8_t high) {
    pending_ = count;
    low_ = low;
    high_ = high;
  }

  bool valid_ = true;
  bool multibyte_ = false;
  int pending_ = 0;
  std::uint8_t low_ = 0x80;
  std::uint8_t high_ = 0xBF;
};

// The 1..4 bytes of `character` (at most U+10FFFF, no surrogate), written
// to `out`; the result is their count.
constexpr std::size_t Encode(char32_t character, char (&out)[4]) {
  if (character < 0x80) {
    out[0] = static_cast<char>(character);
    return 1;
  }
  if (character < 0x800) {
    out[0] = static_cast<char>(0xC0 | (character >> 6));
    out[1] = static_cast<char>(0x80 | (character & 0x3F));
    return 2;
  }
  if (character < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (character >> 12));
    out[1] = static_cast<char>(0x80 | ((character >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (character & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (character >> 18));
  out[1] = static_cast<char>(0x80 | ((character >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((character >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (character & 0x3F));
  return 4;
}

// The character that starts at `bytes` (a NUL-terminated string, not at its
// end), with `bytes` moved past it. A byte that starts no well-formed
// sequence (a stray continuation, an overlong form, a surrogate, beyond
// U+10FFFF, or cut short) is one kReplacement, and decoding goes on at the
// next byte: nothing of the text is dropped.
constexpr char32_t Decode(const char*& bytes) {
  const auto lead = static_cast<unsigned char>(*bytes++);
  if (lead < 0x80) return lead;
  // The bytes that follow the lead, and the smallest character of that
  // length (a shorter one so spelt is an overlong form).
  const std::size_t more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
  const char32_t least = more == 3 ? 0x10000 : more == 2 ? 0x800 : 0x80;
  if (lead < 0xC2 || lead > 0xF4) return kReplacement;
  char32_t character = lead & (0x7Fu >> (more + 1));
  for (std::size_t i = 0; i < more; ++i) {
    const auto next = static_cast<unsigned char>(bytes[i]);  // the terminator ends a cut sequence here
    if ((next & 0xC0) != 0x80) return kReplacement;
    character = (character << 6) | (next & 0x3Fu);
  }
  if (character < least || character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF)) {
    return kReplacement;
  }
  bytes += more;
  return character;
}

// The NUL-terminated UTF-8 `text` as UTF-16 code units of type Char in
// `out` (a character beyond U+FFFF as a surrogate pair, an ill-formed
// sequence as U+FFFD). A text longer than `out` is cut, and the result is
// then false.
template <class Char, std::size_t N>
constexpr bool ToUtf16(const char* text, Char (&out)[N]) {
  std::size_t length = 0;
  while (*text != '\0') {
    const char32_t c = Decode(text);
    const std::size_t units = c > 0xFFFF ? 2 : 1;
    if (length + units + 1 > N) {
      out[length] = Char{0};
      return false;
    }
    if (units == 2) {
      const utf16::SurrogatePair pair = utf16::Split(c);
      out[length++] = static_cast<Char>(pair.high);
      out[length++] = static_cast<Char>(pair.low);
    } else {
      out[length++] = static_cast<Char>(c);
    }
  }
  out[length] = Char{0};
  return true;
}

}  // namespace utf8
