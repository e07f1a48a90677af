// UTF-8 as RFC 3629 defines it, strict: no overlong forms, no surrogates
// (U+D800..U+DFFF), nothing above U+10FFFF. Used to tell whether
// romweld.ini is UTF-8, to decode its names, and to write text as UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>

namespace utf8 {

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

// Writes the UTF-8 form of `c` (at most U+10FFFF, no surrogate) into `out`,
// which holds four bytes; returns the count.
constexpr int Encode(char32_t c, std::uint8_t* out) {
  if (c < 0x80) {
    out[0] = static_cast<std::uint8_t>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<std::uint8_t>(0xC0 | (c >> 6));
    out[1] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<std::uint8_t>(0xE0 | (c >> 12));
    out[1] = static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<std::uint8_t>(0xF0 | (c >> 18));
  out[1] = static_cast<std::uint8_t>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
  return 4;
}

// Decodes the character at `text` (NUL-terminated) and steps past it. An
// ill-formed sequence gives one U+FFFD for the bytes up to the first that
// does not fit, which is left to start the next character.
constexpr char32_t Decode(const char*& text) {
  const auto lead = static_cast<std::uint8_t>(*text++);
  if (lead < 0x80) return lead;
  Validator check;
  check.Add(lead);
  if (!check.Valid()) return kReplacement;
  const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  char32_t c = lead & (0x7Fu >> length);
  for (int i = 1; i < length; ++i) {
    const auto next = static_cast<std::uint8_t>(*text);
    check.Add(next);
    if (!check.Valid()) return kReplacement;
    c = (c << 6) | (next & 0x3Fu);
    ++text;
  }
  return c;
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
      out[length++] = static_cast<Char>(0xD800 + ((c - 0x10000) >> 10));
      out[length++] = static_cast<Char>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out[length++] = static_cast<Char>(c);
    }
  }
  out[length] = Char{0};
  return true;
}

}  // namespace utf8
