// What each system's back end (common/posix/, common/win32/, ...) supplies
// to the shared file and console code: a handful of raw calls. CMake builds
// exactly one back end, chosen by the target system; nothing above this
// line knows which.
#pragma once

#include <cstddef>
#include <cstdint>

// The other half of this seam, which each back end fills in: its types and
// sizes (SysChar, SysFile, SysFileId, kSysNewline, kSysPromptNeedsFreshLine,
// kSysSlashSwitches, kSysHashesText, kSysMapsInputs, kFileBufferSize,
// kReadChunkSize, kConsoleBufferBytes, kConsoleBufferUnits). It includes
// standard headers and its own folder's, nothing above this seam.
#include "sys_types.h"

// --- Start -------------------------------------------------------------------

// Called by the entry point (common/entry.cc) before the tool runs: whatever
// the system needs for the standard streams to be safe to use.
void SysStart();

// The command line that main got, as the tool takes it: the program's name
// first, then the arguments, in the system's own characters. `argc` may
// change with them.
SysChar** SysArguments(int& argc, char* argv[]);

// --- Files -------------------------------------------------------------------
// A name is NUL-terminated, in the system's characters: bytes where names are
// bytes, UTF-16 on Windows (common/file_name.h makes one of a line of
// romweld.ini). A SysFile is the back end's state of one open file, which the
// shared file code keeps for it (in a fixed table) from the opening call that
// fills it to the call that closes it.

// What opening a file, or beginning the image, came to. Only the failures
// that the tools must explain, as the system would not, are told apart.
enum class Opening : std::uint8_t {
  kOpened,
  kFailed,       // missing, no access, a folder, ...
  kDevice,       // a device, not a file (where devices are refused)
  kNoNewFile,    // no new file could be made beside the output
  kUndecodable,  // a name of romweld.ini that its encoding cannot spell (FileName)
};

// Opens an existing file for reading only, so that read-only files and
// files the user may read but not write are accepted. Whatever cannot be
// read as a file's bytes (a directory, and on systems that have them a
// character device) fails like a missing file.
Opening SysOpenInput(const SysChar* name, SysFile& file);

// True for a regular file (a file on a disk), with what tells it from every
// other file and its size (SysFileId, sys_types.h); false for a pipe or a
// device, or when the system cannot tell.
bool SysIdentify(SysFile& file, SysFileId& id);

// --- The image -----------------------------------------------------------------
// The output is written to a new file beside the one it names, which takes
// that name only when it is whole (SysCommitOutput); until then an earlier
// file of that name stays as it was, and SysDiscardOutput leaves it so. A
// symbolic link named as the output keeps being one: the new file is made
// beside its target and replaces that. Where a new file cannot take the
// output's place, the output itself is written: a FIFO or a device where the
// system allows one as the output, and an existing file in a folder that
// allows no new file.

// Opens the image to be written under `name`, as above: the new file is
// created exclusively, with the earlier file's permission bits (and owner,
// where the system lets them be kept), and a signal or Ctrl+C that ends the
// process removes it. False, with nothing created, when the output is one
// that could not be written (an existing file without write access, a
// folder, a name in a missing folder) or no new file can be made beside it.
// One output at a time.
Opening SysCreateOutput(const SysChar* name, SysFile& file);

// Closes the image and gives the new file the output's name in one step,
// with no flush to the disk first (as cp does none). False when the close or
// the renaming failed: the new file is then removed, and the earlier file
// stays. An output written directly is only closed.
bool SysCommitOutput(SysFile& file);

// Closes the image and removes the new file; the earlier file stays. An
// output written directly is only closed.
void SysDiscardOutput(SysFile& file);

// True when the output is written directly, with no new file beside it:
// what a run writes there stays, whatever its end.
bool SysWritesOutputDirectly(const SysFile& file);

// Reads up to `size` bytes: the count read, 0 at the end, -1 on an error.
std::ptrdiff_t SysRead(SysFile& file, std::uint8_t* buffer, std::size_t size);

// Writes all `size` bytes, or fails.
bool SysWrite(SysFile& file, const std::uint8_t* bytes, std::size_t size);

// False when the system reports an error (the last data may be lost).
bool SysClose(SysFile& file);

// True when both are open on the same file, by whatever names.
bool SysSameFile(const SysFile& a, const SysFile& b);

// True when `name` may name the open `file`: it does, or it exists
// and cannot be told apart. The name is looked up, never opened for
// reading or writing, so a FIFO or a device is left untouched.
bool SysMayNameFile(const SysChar* name, const SysFile& file);

// True when both names exist and name the same file, by any name, link or
// case that the system takes for it. Looked up, never opened for data.
bool SysNamesSameFile(const SysChar* a, const SysChar* b);

// --- Mapped input ------------------------------------------------------------
// A back end may hand out a large file's bytes in windows mapped from the
// system's file cache, which saves copying them. One that maps nothing says
// so in kSysMapsInputs and defines none of these calls: the shared file code
// then reads every file, and names them nowhere. One that finds mapping a
// file slower says no to it, and the file is read.

// True, with the file's size, when the back end maps this file: a regular
// file at least as large as mapping it needs to be faster than reading it.
// Starts the file's windows afresh.
bool SysMappable(SysFile& file, std::uint64_t& size);

// What a page of a window that cannot be read ends in (a disk error, or the
// file cut short since it was mapped): `text` written to standard output as
// it is, then the end of the process with `status`. Called before the first
// window is mapped; `text` stays valid while any window is. False when the
// back end cannot catch such a fault, and then maps nothing.
bool SysOnMapFault(const char* text, std::size_t size, int status);

// Maps the next window of the file, from `offset` and at most `remaining`
// bytes long, for reading; `size` is then its length. Null when it cannot
// be mapped, or when the back end finds that reading this part is faster:
// the caller then reads a part (SysReadAt) and asks again from there. One
// window at a time in the process: the last one is unmapped first.
const std::uint8_t* SysMapWindow(SysFile& file, std::uint64_t offset, std::uint64_t remaining, std::size_t& size);
void SysUnmapWindow(SysFile& file, const std::uint8_t* window, std::size_t size);

// Reads up to `size` bytes from `offset` of a file that SysMappable took:
// the count read, 0 at the end, -1 on an error.
std::ptrdiff_t SysReadAt(SysFile& file, std::uint8_t* buffer, std::size_t size, std::uint64_t offset);

// --- Console -----------------------------------------------------------------

// Writes bytes to standard output as they are; false when they could not
// all be written.
bool SysConsoleWrite(const char* bytes, std::size_t size);

// Whether standard output is a terminal (a person reads it), asked once.
bool SysConsoleIsTerminal();

// How the terminal on standard output shows text: code page 866 bytes (and
// any character set that is not written here: those get the same bytes),
// UTF-8 bytes, or UTF-16 through SysTerminalWriteUtf16. Asked once, and
// only after SysConsoleIsTerminal() said yes, so that output to a file or a
// pipe never pays for it. The back end's sys_types.h says in
// kSysPromptNeedsFreshLine whether the shell starts its prompt right after
// the last character written there.
enum class TerminalCharset : std::uint8_t { kCp866, kUtf8, kUtf16 };
TerminalCharset SysTerminalCharset();

// Writes UTF-16 code units to the terminal on standard output; false when
// they could not all be written. Called only when SysTerminalCharset() is
// kUtf16, and never with a surrogate pair split between two calls.
bool SysTerminalWriteUtf16(const char16_t* units, std::size_t count);
