// The POSIX system as the shared file and console code sees it: a name is
// its bytes, used as written; a file is a descriptor; a newline is LF.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/posix/read_sizes.h"

using SysChar = char;

// An open file: its descriptor, and for an input being mapped how its
// windows go (system_posix.cc).
struct SysFile {
  int fd = -1;
  // Where the windows are read instead until, and how long the last such
  // part was; where the window mapped now ends, and the faults the process
  // had taken by the time it was mapped.
  std::uint64_t read_until = 0;
  std::uint64_t read_length = 0;
  std::uint64_t window_end = 0;
  long faults_at_mapping = 0;
};

// A regular file as stat(2) tells it from every other: its device and
// inode, and its size.
struct SysFileId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  bool operator==(const SysFileId&) const = default;
};

inline constexpr char kSysNewline[] = "\n";
// A Unix shell starts its prompt right after the last character a program
// wrote, so a terminal gets a newline at exit when the output lacks one.
inline constexpr bool kSysPromptNeedsFreshLine = true;
// Options are written with dashes only ("--help"): "/?" is a file name.
inline constexpr bool kSysSlashSwitches = false;

// romweld.ini's bytes are hashed in each pass that reads it (ByteDigest):
// another process may edit it while romweld runs.
inline constexpr bool kSysHashesText = true;

// Large regular inputs are mapped (read_sizes.h).
inline constexpr bool kSysMapsInputs = true;

// Bytes each open file buffers: the page size, as the C library's streams
// take for a file.
inline constexpr std::size_t kFileBufferSize = 4096;

inline constexpr std::size_t kReadChunkSize = posix::kReadChunkSize;

// What the console collects before a write: bytes, and UTF-16 code units
// for a console that takes them, which a terminal here does not (two units
// hold one character).
inline constexpr std::size_t kConsoleBufferBytes = 4096;
inline constexpr std::size_t kConsoleBufferUnits = 2;
