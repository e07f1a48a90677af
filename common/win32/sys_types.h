// Windows as the shared file and console code sees it: names are UTF-16
// and are opened with the wide calls (the narrow ones would read every name
// in the ANSI code page of the locale, which romweld.ini does not use); a
// file is a HANDLE; a newline is CR LF, as DOS and the C runtime's text
// mode write it.
#pragma once

#include <cstddef>
#include <cstdint>

using SysChar = wchar_t;

// A file on a disk as GetFileInformationByHandle tells it from every other:
// the volume's serial number and the file index on it, and its size.
struct SysFileId {
  std::uint32_t volume = 0;
  std::uint64_t index = 0;
  std::uint64_t size = 0;
  bool operator==(const SysFileId&) const = default;
};

// An open file: its HANDLE, and what the system said of it, kept for the
// comparisons that follow: romweld holds each block, identified as it
// opens, against the image, and under Wine each question takes
// milliseconds (it asks a service for the volume's serial number). The
// size there may be out of date.
struct SysFile {
  void* handle = nullptr;
  bool identified = false;
  SysFileId id;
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

// Every file is read: views of a file mapping took longer than ReadFile's
// copy under Wine, where these builds are tested.
inline constexpr bool kSysMapsInputs = false;

// Bytes per read of a file read through whole (sumscan), as on POSIX: few
// read calls, and a chunk that fits the L2 cache.
inline constexpr std::size_t kReadChunkSize = 1024 * 1024;

// What the console collects before a write: bytes for a file or a pipe, or
// UTF-16 code units for a console, the same 4 KiB.
inline constexpr std::size_t kConsoleBufferBytes = 4096;
inline constexpr std::size_t kConsoleBufferUnits = 2048;
