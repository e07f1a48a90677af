// The DOS calls of the platform layer, each one function of int 21h. Names
// are bytes in DOS's own code page, NUL-terminated, at most 127 of them with
// the drive and path. Every buffer lies in the program's one 64 KiB segment
// (a .COM image), so a transfer is at most 65,535 bytes.
#pragma once

#include <cstdint>

namespace dos {

// DOS's own numbers for the standard handles, open when a program starts.
constexpr std::uint16_t kStandardInput = 0;
constexpr std::uint16_t kStandardOutput = 1;

// A call's outcome: on success `value` is what DOS returned in AX (a
// handle, a byte count) or DX (device information); on failure it is DOS's
// error code (2 file not found, 3 path not found, 4 no handle left,
// 5 access denied, 6 invalid handle, 80 file exists, ...).
struct Result {
  bool ok;
  std::uint16_t value;
};

constexpr std::uint16_t kFileNotFound = 2;
constexpr std::uint16_t kPathNotFound = 3;
constexpr std::uint16_t kFileExists = 80;

// The access requested by Open, in compatibility sharing mode.
enum class Access : std::uint8_t { kRead = 0, kWrite = 1, kReadWrite = 2 };

// Opens an existing file, or a character device by its name (CON, NUL, ...).
Result Open(const char* name, Access access);
// Creates a file, or empties an existing one, open for reading and writing.
Result Create(const char* name);
// Creates a file that does not exist yet, open for reading and writing;
// fails with kFileExists when something of that name does. DOS 3 or later.
Result CreateNew(const char* name);
// Reads up to `size` bytes; a count below `size` without failure is the end
// of the file.
Result Read(std::uint16_t handle, void* buffer, std::uint16_t size);
// Writes `size` bytes; a count below `size` means the disk is full. A size
// of 0 writes nothing and asks nothing of DOS, which would take it as "cut
// the file here".
Result Write(std::uint16_t handle, const void* buffer, std::uint16_t size);
Result Close(std::uint16_t handle);
// Moves the handle's position `position` bytes from `from` (a signed
// distance for kCurrent and kEnd); `position` is then the new one, from the
// start of the file.
enum class SeekFrom : std::uint8_t { kStart = 0, kCurrent = 1, kEnd = 2 };
Result Seek(std::uint16_t handle, SeekFrom from, std::uint32_t& position);
// Renames a file within its drive; fails when `to` exists (5 access denied).
Result Rename(const char* from, const char* to);
Result Delete(const char* name);
// The handle's device information word.
Result DeviceInformation(std::uint16_t handle);
// Whether a device information word is that of a character device (CON,
// AUX, PRN, NUL, COMn, LPTn) rather than a file on a disk.
constexpr bool IsCharacterDevice(std::uint16_t information) { return (information & 0x0080) != 0; }
// Whether it is the console's output device (CON), as standard output is
// when nothing redirects it.
constexpr bool IsConsoleOutput(std::uint16_t information) { return (information & 0x0082) == 0x0082; }

// A name's attributes; fails, with DOS's error code, when nothing by that
// name exists. Nothing is opened.
Result Attributes(const char* name);
// Sets a name's attributes (bit 0: read-only) to `attributes`.
Result SetAttributes(const char* name, std::uint16_t attributes);

// A name's canonical form: upper case, absolute with its drive, "." and
// ".." resolved, SUBST and JOIN undone. Two names of one file give the same
// canonical form. DOS 3 or later.
constexpr std::uint16_t kTrueNameSize = 128;
Result TrueName(const char* name, char (&canonical)[kTrueNameSize]);

// Points interrupt vector `number` at `handler`, an offset in the program's
// segment. DOS puts back the vectors of int 22h to 24h, which it keeps in
// the PSP, when the program ends.
Result SetVector(std::uint8_t number, void (*handler)());

// Ends the program with `status`, as start.S does after main.
[[noreturn]] void Exit(std::uint8_t status);

}  // namespace dos
