// File names as each system takes them. On Linux a name is its bytes, used
// as written. On Windows names are Unicode and are opened with the wide
// calls: a name read from romweld.ini is code page 866 text, decoded here,
// and a name shown in a message is written back in code page 866. The
// narrow calls would read every name in the locale's ANSI code page, which
// is neither. No allocation: the tools keep to fixed buffers, and on Linux
// nothing is copied at all.
#pragma once

#include <cstddef>
#include <cstdio>
#include <iterator>

#include "common/cp866.h"

#if defined(_WIN32)
using SysChar = wchar_t;  // UTF-16
#else
using SysChar = char;  // bytes
#endif

// A name as romweld.ini writes it, in code page 866, for the system. Names
// come from lines of at most 255 bytes, and each byte is one UTF-16 unit.
class SysName {
 public:
#if defined(_WIN32)
  explicit SysName(const char* cp866) { cp866::ToUtf16(cp866, text_); }
  const wchar_t* c_str() const { return text_; }

 private:
  wchar_t text_[256];
#else
  explicit SysName(const char* bytes) : text_(bytes) {}
  const char* c_str() const { return text_; }

 private:
  const char* text_;
#endif
};

// A name as messages print it: code page 866 on Windows, with '?' for each
// character the code page lacks; elsewhere its bytes as they are. On
// Windows the text lives in one static buffer until the next call; it holds
// any argument, since a Windows command line is at most 32,767 characters.
inline const char* NameForMessages(const SysChar* name) {
#if defined(_WIN32)
  static char bytes[32768];
  cp866::FromUtf16(name, bytes);
  return bytes;
#else
  return name;
#endif
}

// std::fopen for a system name; `mode` is ASCII ("rb", "w+b").
inline std::FILE* OpenFile(const SysChar* name, const char* mode) {
#if defined(_WIN32)
  wchar_t wide_mode[8]{};
  for (std::size_t i = 0; mode[i] != '\0' && i + 1 < std::size(wide_mode); ++i) {
    wide_mode[i] = static_cast<unsigned char>(mode[i]);
  }
  return _wfopen(name, wide_mode);
#else
  return std::fopen(name, mode);
#endif
}
