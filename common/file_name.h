// File names as each system takes them. On Linux a name is its bytes, used
// as written. On Windows names are Unicode and are opened with the wide
// calls: a name read from romweld.ini is code page 866 text, decoded here,
// and a name shown in a message is written back in code page 866. The
// narrow calls would read every name in the locale's ANSI code page, which
// is neither.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "common/cp866.h"

#if defined(_WIN32)
using SysChar = wchar_t;  // UTF-16
#else
using SysChar = char;  // bytes
#endif
using SysName = std::basic_string<SysChar>;

// A name as romweld.ini writes it, in code page 866, for the system.
inline SysName SysNameFromCp866(std::string_view text) {
#if defined(_WIN32)
  return cp866::ToUtf16<wchar_t>(text);
#else
  return SysName(text);
#endif
}

// A name as messages print it: code page 866 on Windows, with '?' for each
// character the code page lacks; elsewhere its bytes as they are.
inline std::string NameForMessages(std::basic_string_view<SysChar> name) {
#if defined(_WIN32)
  return cp866::FromUtf16(name);
#else
  return std::string(name);
#endif
}

// std::fopen for a system name; `mode` is ASCII ("rb", "w+b").
inline std::FILE* OpenFile(const SysChar* name, const char* mode) {
#if defined(_WIN32)
  wchar_t wide_mode[8]{};
  for (std::size_t i = 0; mode[i] != '\0' && i + 1 < std::size(wide_mode); ++i) wide_mode[i] = static_cast<unsigned char>(mode[i]);
  return _wfopen(name, wide_mode);
#else
  return std::fopen(name, mode);
#endif
}
