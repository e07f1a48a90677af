// Text the tools print or open by name, tagged with where it came from, so
// that the console and the file back ends can each treat it as its origin
// needs: lines and names read from romweld.ini in the file's encoding, and
// names as the system gave them (a command-line argument).
#pragma once

#include <cstdint>

#include "common/cp1251.h"
#include "common/cp866.h"
#include "common/utf8.h"

// How the bytes of romweld.ini spell text beyond ASCII. A file is code page
// 866 unless it shows itself to be UTF-8 or code page 1251 (see
// EncodingOf).
enum class IniEncoding : std::uint8_t { kCp866, kUtf8, kCp1251 };

// The character that starts at `bytes` (NUL-terminated, not at its end) in
// `encoding`, with `bytes` moved past it; U+FFFD where the bytes spell none.
constexpr char32_t NextCharacter(const char*& bytes, IniEncoding encoding) {
  switch (encoding) {
    case IniEncoding::kUtf8:
      return utf8::Decode(bytes);
    case IniEncoding::kCp1251:
      return cp1251::ToUnicode(static_cast<unsigned char>(*bytes++));
    case IniEncoding::kCp866:
      break;
  }
  return cp866::ToUnicode(static_cast<unsigned char>(*bytes++));
}

// A NUL-terminated line or name of romweld.ini, as its bytes stand.
struct IniText {
  const char* bytes;
  IniEncoding encoding;
};
