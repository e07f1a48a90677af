// DOS as the shared file and console code sees it: a name is its bytes in
// DOS's own code page, used as written; a file is a DOS handle; a newline is
// CR LF. Code, data and stack share one 64 KiB segment (common/dos/dos.ld),
// so every buffer here is a few KiB.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/dos/read_sizes.h"

using SysChar = char;

// A file as DOS tells it from every other: the canonical name that TRUENAME
// gives for the name it was opened by (128 bytes, int21.h's kTrueNameSize,
// the rest zero), and its size, which no DOS file system takes past 4 GiB.
inline constexpr std::size_t kSysCanonicalNameSize = 128;
struct SysFileId {
  char name[kSysCanonicalNameSize] = {};
  std::uint32_t size = 0;
  bool operator==(const SysFileId&) const = default;
};

// An open file: its DOS handle, and the canonical name of the name it was
// opened by, taken then: a handle alone tells a program nothing of its file.
struct SysFile {
  std::uint16_t handle = 0;
  char true_name[kSysCanonicalNameSize] = {};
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

// Every file is read: DOS maps nothing into a program's memory.
inline constexpr bool kSysMapsInputs = false;

// Bytes each open file buffers: four sectors. romweld keeps three files
// open, and a call of DOS costs little next to the bytes it moves.
inline constexpr std::size_t kFileBufferSize = 2048;

inline constexpr std::size_t kReadChunkSize = dos::kReadChunkSize;

// What the console collects before a write: bytes, and UTF-16 code units
// for a console that takes them, which DOS has not (two units hold one
// character).
inline constexpr std::size_t kConsoleBufferBytes = 1024;
inline constexpr std::size_t kConsoleBufferUnits = 2;
