// Windows as the shared file and console code sees it: names are UTF-16
// and are opened with the wide calls (the narrow ones would read every name
// in the ANSI code page of the locale, which romweld.ini does not use); a
// file is a HANDLE; a newline is CR LF, as DOS and the C runtime's text
// mode write it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/cp1251.h"
#include "common/cp866.h"
#include "common/text.h"
#include "common/utf8.h"

using SysChar = wchar_t;
using SysHandle = void*;  // a HANDLE

// A file on a disk as GetFileInformationByHandle tells it from every other:
// the volume's serial number and the file index on it, and its size.
struct SysFileId {
  std::uint32_t volume = 0;
  std::uint64_t index = 0;
  std::uint64_t size = 0;
  bool operator==(const SysFileId&) const = default;
};

inline constexpr char kSysNewline[] = "\r\n";
// cmd and PowerShell start their prompt on a fresh line themselves.
inline constexpr bool kSysPromptNeedsFreshLine = false;
// "/?" asks for help, as it does of every program here.
inline constexpr bool kSysSlashSwitches = true;

// romweld.ini's bytes are hashed in each pass that reads it (ByteDigest):
// another process may edit it while romweld runs.
inline constexpr bool kSysHashesText = true;

// Bytes each open file buffers: the page size, as the C runtime's streams
// take for a file.
inline constexpr std::size_t kFileBufferSize = 4096;

// Bytes per read of a file read through whole (sumscan), as on POSIX: few
// read calls, and a chunk that fits the L2 cache.
inline constexpr std::size_t kReadChunkSize = 1024 * 1024;

// What the console collects before a write: bytes for a file or a pipe, or
// UTF-16 code units for a console, the same 4 KiB.
inline constexpr std::size_t kConsoleBufferBytes = 4096;
inline constexpr std::size_t kConsoleBufferUnits = 2048;

// A name for the system: a line of romweld.ini decoded into UTF-16 here, in
// the file's encoding (every line is shorter than the buffer), or an
// argument as the console gave it.
class SysName {
 public:
  explicit SysName(const EncodedText& text) : name_(own_) {
    switch (text.encoding) {
      case TextEncoding::kUtf8: {
        utf8::ToUtf16(text.bytes, own_);
        utf8::Validator check;
        for (const char* next = text.bytes; *next != '\0'; ++next) check.Add(static_cast<std::uint8_t>(*next));
        decoded_ = check.Complete();
        break;
      }
      case TextEncoding::kCp1251:
        cp1251::ToUtf16(text.bytes, own_);
        break;
      case TextEncoding::kCp866:
        cp866::ToUtf16(text.bytes, own_);
        break;
    }
  }
  explicit SysName(const SysChar* given) : name_(given) {}
  SysName(const SysName&) = delete;
  SysName& operator=(const SysName&) = delete;
  const SysChar* c_str() const { return name_; }
  // False for a name whose bytes the file's encoding cannot spell: it would
  // open a name with U+FFFD in it.
  bool decoded() const { return decoded_; }

 private:
  wchar_t own_[256]{};
  const SysChar* name_;
  bool decoded_ = true;
};
