// UTF-8, as a terminal shows it and as romweld.ini may be written: one
// character to its bytes, and the next character of a byte string. No
// locale and no conversion library are involved.
#pragma once

#include <cstddef>

namespace utf8 {

// The character that stands for bytes that spell none.
inline constexpr char32_t kReplacement = 0xFFFD;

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

}  // namespace utf8
