// The POSIX system as the shared file and console code sees it: a name is
// its bytes, used as written; a file is a descriptor; a newline is LF.
#pragma once

#include <cstddef>

#include "common/text.h"

using SysChar = char;
using SysHandle = int;

inline constexpr char kSysNewline[] = "\n";
// A Unix shell starts its prompt right after the last character a program
// wrote, so a terminal gets a newline at exit when the output lacks one.
inline constexpr bool kSysPromptNeedsFreshLine = true;

// Bytes each open file buffers: the page size, as the C library's streams
// take for a file.
inline constexpr std::size_t kFileBufferSize = 4096;

// A name for the system. Nothing is copied: a line of romweld.ini and an
// argument are passed as their bytes.
class SysName {
 public:
  explicit SysName(const IniText& text) : name_(text.bytes) {}
  explicit SysName(const SysChar* given) : name_(given) {}
  const SysChar* c_str() const { return name_; }

 private:
  const SysChar* name_;
};
