// Text the tools print or open by name, tagged with where it came from, so
// that the console and the file back ends can each treat it as its origin
// needs: lines and names read from romweld.ini in the file's encoding, and
// names as the system gave them (a command-line argument).
#pragma once

#include <cstdint>

// How the bytes of romweld.ini spell text beyond ASCII. A file is code page
// 866 unless it shows itself to be UTF-8 (see TextFile).
enum class IniEncoding : std::uint8_t { kCp866, kUtf8 };

// A NUL-terminated line or name of romweld.ini, as its bytes stand.
struct IniText {
  const char* bytes;
  IniEncoding encoding;
};
