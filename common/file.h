// Files as both tools use them, the same on every system: an input opened
// for reading only and read no further than the size it had when opened,
// the output written beside the file it names and given that name when
// whole, bytes one at a time through a buffer, the next span of an input
// (mapped where the back end finds that faster), and whether two files or
// names are one file. The buffering is done here, over the raw calls of the
// system's back end (common/system.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/console.h"
#include "common/file_name.h"
#include "common/system.h"

// An open file. Only `next` and `end` are for the inline byte calls below;
// the rest belongs to common/file.cc.
struct File {
  std::uint8_t* next = nullptr;  // reading: the next buffered byte; writing: the next free place
  std::uint8_t* end = nullptr;   // reading: past the buffered bytes; writing: past the buffer

  SysFile sys{};  // the back end's
  bool in_use = false;
  bool writing = false;
  bool at_end = false;      // the end was read: no further read call is made
  bool read_failed = false;
  // A regular file is read up to the size it had when opened, so that no
  // input grows under the reader: `left` bytes more. One that ends sooner
  // was cut short, a failed read. A size of 0 may be no size at all (files
  // of /proc), so such a file is read to its end, as pipes are.
  bool sized = false;
  std::uint64_t left = 0;
  // Spans may be mapped windows (AllowMapping): where the next span starts,
  // and the window handed out last.
  bool mapping = false;
  std::uint64_t map_offset = 0;
  const std::uint8_t* window = nullptr;
  std::size_t window_size = 0;
  std::uint8_t buffer[kFileBufferSize]{};  // zeroed, so that the table of files needs no constructor at start-up
};

// Null when the file cannot be opened (SysOpenInput), when its name does
// not decode (FileName), or when every place for an open file is taken;
// `why` then tells which, where it is given.
File* OpenInput(const FileName& name, Opening* why = nullptr);
// The image to be written under `name` (SysCreateOutput); null as above
// when it cannot be. It ends with CommitOutput or DiscardOutput, never
// Close.
File* CreateOutput(const FileName& name, Opening* why = nullptr);

// Slow paths of the byte calls: the buffer is empty, or full.
int RefillAndRead(File* file);
bool FlushAndWrite(File* file, std::uint8_t byte);

// The next byte, 0..255, or -1 at the end or after a read error (ReadFailed
// tells which). Both are final: no later read is tried.
inline int ReadByte(File* file) { return file->next != file->end ? *file->next++ : RefillAndRead(file); }

// False when the byte could not be written: the buffered bytes it would have
// joined were lost with it, and later bytes start a new buffer.
inline bool WriteByte(File* file, std::uint8_t byte) {
  if (file->next == file->end) return FlushAndWrite(file, byte);
  *file->next++ = byte;
  return true;
}

bool ReadFailed(const File* file);

// A run of the input's next bytes: `size` is 0 at the end or after a read
// error. The bytes are read into `buffer` (up to `capacity`), or after
// AllowMapping may lie in a window mapped from the file instead; either way
// they stay valid until the next call or Close.
struct Span {
  const std::uint8_t* data;
  std::size_t size;
};
Span NextSpan(File* file, std::uint8_t* buffer, std::size_t capacity);

// Lets NextSpan hand out the input's bytes in mapped windows, where the back
// end maps this file (a large regular file; see common/system.h); anything
// else is read, and so is any part that cannot be mapped or that the back
// end finds faster to read. Called before the first NextSpan. A page that
// the system then fails to read cannot be reported as a failed read: the
// process writes what console::Print(fault, name) would have written as the
// only output, and ends at once with `fault_status`, so nothing that is
// still buffered for the console gets out. A name too long for that text
// (some 8,000 bytes, more than any system allows for a path), or a console
// that takes no bytes, leaves the file read.
void AllowMapping(File* file, const console::Message& fault, const SysChar* name, int fault_status);

// Closes an input. False when the system reported an error.
bool Close(File* file);

// Writes what is still buffered and gives the image its name
// (SysCommitOutput). False when that last write, the close or the renaming
// failed; the new file is then gone and an earlier one kept. A byte that
// failed earlier was reported by its own WriteByte.
bool CommitOutput(File* file);

// Closes the image and removes it, keeping an earlier file of its name
// (SysDiscardOutput).
void DiscardOutput(File* file);

// See common/system.h.
bool Identify(File* file, SysFileId& id);
bool IsSameFile(const File* a, const File* b);
bool MayNameOpenFile(const FileName& name, const File* file);
bool NamesSameFile(const FileName& a, const FileName& b);
