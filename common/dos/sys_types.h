// DOS as the shared file and console code sees it: a name is its bytes in
// DOS's own code page, used as written; a file is a DOS handle; a newline is
// CR LF. Code, data and stack share one 64 KiB segment (common/dos/dos.ld),
// so every buffer here is a few KiB.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/byte_name.h"

using SysChar = char;
using SysHandle = std::uint16_t;

// A file as DOS tells it from every other: the canonical name that TRUENAME
// gives for the name it was opened by (128 bytes, int21.h's kTrueNameSize,
// the rest zero), and its size, which no DOS file system takes past 4 GiB.
inline constexpr std::size_t kSysCanonicalNameSize = 128;
struct SysFileId {
  char name[kSysCanonicalNameSize] = {};
  std::uint32_t size = 0;
  bool operator==(const SysFileId&) const = default;
};

inline constexpr char kSysNewline[] = "\r\n";
// COMMAND.COM starts its prompt on a fresh line itself.
inline constexpr bool kSysPromptNeedsFreshLine = false;
// "/?" asks for help, as it does of every program here.
inline constexpr bool kSysSlashSwitches = true;

// romweld.ini's bytes are only counted, not hashed (ByteDigest): DOS runs
// nothing beside the program that could edit the file meanwhile, and a
// 64-bit multiply per byte in 16-bit code costs a large file seconds.
inline constexpr bool kSysHashesText = false;

// Bytes each open file buffers: four sectors. romweld keeps three files
// open, and a call of DOS costs little next to the bytes it moves.
inline constexpr std::size_t kFileBufferSize = 2048;

// Bytes per read of a file read through whole (sumscan): half the segment
// would leave too little for the rest, and larger reads gain nothing, as
// DOS moves sectors one by one through its own buffers anyway.
inline constexpr std::size_t kReadChunkSize = 16 * 1024;

// What the console collects before a write: bytes, and UTF-16 code units
// for a console that takes them, which DOS has not (two units hold one
// character).
inline constexpr std::size_t kConsoleBufferBytes = 1024;
inline constexpr std::size_t kConsoleBufferUnits = 2;

// A name for the system: its bytes, which DOS reads in its own code page, so
// the UTF-8 rule of Windows does not apply.
using SysName = ByteName;
