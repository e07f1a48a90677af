// Text read from a file, tagged with the encoding of the file it came from,
// so that the console can show it and a back end can open it as a name:
// the bytes are kept as they stand, and decoded only where a system or a
// terminal takes characters.
#pragma once

#include <cstdint>

#include "common/cp1251.h"
#include "common/cp866.h"
#include "common/utf8.h"

// How a text file's bytes spell text beyond ASCII. A file is code page 866
// unless it shows itself to be UTF-8 or code page 1251 (see EncodingOf in
// text_file.h).
enum class TextEncoding : std::uint8_t { kCp866, kUtf8, kCp1251 };

// The character that starts at `bytes` (NUL-terminated, not at its end) in
// `encoding`, with `bytes` moved past it; U+FFFD where the bytes spell none.
constexpr char32_t NextCharacter(const char*& bytes, TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::kUtf8:
      return utf8::Decode(bytes);
    case TextEncoding::kCp1251:
      return cp1251::ToUnicode(static_cast<unsigned char>(*bytes++));
    case TextEncoding::kCp866:
      break;
  }
  return cp866::ToUnicode(static_cast<unsigned char>(*bytes++));
}

// A NUL-terminated line of a text file, or a name read from one, as its
// bytes stand.
struct EncodedText {
  const char* bytes;
  TextEncoding encoding;
};
