// The POSIX system as the shared file and console code sees it: a name is
// its bytes, used as written; a file is a descriptor; a newline is LF.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/byte_name.h"

using SysChar = char;
using SysHandle = int;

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

// Bytes each open file buffers: the page size, as the C library's streams
// take for a file.
inline constexpr std::size_t kFileBufferSize = 4096;

// Bytes per read of a file read through whole (sumscan). 1 MiB: each read
// call costs microseconds of its own, so fewer and larger reads take less
// time in the kernel than 128 KiB ones, and a chunk still fits the L2 cache
// it is copied into, where the CRC reads it.
inline constexpr std::size_t kReadChunkSize = 1024 * 1024;

// What the console collects before a write: bytes, and UTF-16 code units
// for a console that takes them, which a terminal here does not (two units
// hold one character).
inline constexpr std::size_t kConsoleBufferBytes = 4096;
inline constexpr std::size_t kConsoleBufferUnits = 2;

// A name for the system: its bytes.
using SysName = ByteName;
