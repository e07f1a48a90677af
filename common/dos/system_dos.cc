// The DOS back end: files are DOS handles, told apart by the canonical name
// that TRUENAME gives for the name DOS opens (DOS keeps no other identity of
// a file that a program may ask for), the image is written beside the
// output and renamed into place, and standard output is handle 1. Every
// call goes through int 21h (common/dos/int21.h, which names each function).
#include <cstring>

#include "common/dos/int21.h"
#include "common/system.h"

static_assert(kSysCanonicalNameSize == dos::kTrueNameSize, "SysFileId holds what TRUENAME gives");

namespace {

constexpr std::size_t kNameSize = dos::kTrueNameSize;

// --- Names as DOS opens them -------------------------------------------------

// `name` as DOS opens it: each part of the path without its trailing dots
// and blanks, in upper case, its name cut to 8 characters and its extension
// to 3 ("." and ".." as they are). DOS opens `name` as that file, but
// TRUENAME keeps some of what DOS drops (DOSBox a trailing dot: `MAIN.` and
// `main` would be two names of one file), so every name is opened and made
// canonical in this form. False when it does not fit.
bool DosName(const char* name, char (&out)[kNameSize]) {
  char* next = out;
  char* part = out;        // where the part of the path begins
  bool named = false;      // the part holds more than dots
  bool extension = false;  // past the dot that ends its name
  int kept = 0;            // bytes of the name or the extension so far
  for (const char* in = name;; ++in) {
    char c = *in;
    const bool ends = c == '\0' || c == '\\' || c == '/' || (c == ':' && in == name + 1);
    if (ends || (c == '.' && named && !extension)) {
      while (named && next > part && (next[-1] == ' ' || (ends && next[-1] == '.'))) --next;
      if (c == '\0') break;
      extension = !ends;
      if (ends) {
        part = next + 1;
        named = false;
      }
      kept = 0;
    } else {
      named = named || c != '.';
      if (kept == (extension ? 3 : 8)) continue;
      ++kept;
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    if (next == out + kNameSize - 1) return false;
    *next++ = c;
  }
  *next = '\0';
  return true;
}

// The name DOS opens for `name` (DosName) and its canonical form. False
// when DOS cannot make it canonical.
bool Resolve(const char* name, char (&opened)[kNameSize], char (&canonical)[kNameSize]) {
  return DosName(name, opened) && dos::TrueName(opened, canonical).ok && canonical[0] != '\0';
}

// --- Open files ----------------------------------------------------------------

// Takes `handle`, just opened for `name` (as DOS opens it), into `file` with
// the name's canonical form. False when DOS cannot make it canonical.
bool Record(const char* name, std::uint16_t handle, SysFile& file) {
  file.handle = handle;
  return dos::TrueName(name, file.true_name).ok && file.true_name[0] != '\0';
}

// A file on a disk, not a character device (CON, AUX, NUL, PRN, COMn, LPTn,
// with any extension: DOS opens the device for each), which would wait for a
// keyboard or a serial line, or swallow the image.
bool IsFile(std::uint16_t handle) {
  const dos::Result information = dos::DeviceInformation(handle);
  return information.ok && !dos::IsCharacterDevice(information.value);
}

// Writes all of `bytes`; DOS writes fewer than asked when the disk is full.
bool WriteAll(std::uint16_t handle, const void* bytes, std::size_t size) {
  const auto* next = static_cast<const std::uint8_t*>(bytes);
  while (size > 0) {
    const auto piece = static_cast<std::uint16_t>(size < 0x8000 ? size : 0x8000);
    const dos::Result written = dos::Write(handle, next, piece);
    if (!written.ok || written.value != piece) return false;
    next += piece;
    size -= piece;
  }
  return true;
}

}  // namespace

// --- Start ---------------------------------------------------------------------

// Nothing to do: DOS starts a program with its standard handles open
// (COMMAND.COM has no way to close one), a pipe is a temporary file that
// takes every byte, and the one thing that ends a program early, Ctrl+C,
// is handled where the image is begun (SysCreateOutput).
void SysStart() {}

SysChar** SysArguments(int&, char* argv[]) { return argv; }

// --- Files -------------------------------------------------------------------

// Read-only access, so that a file with DOS's read-only attribute, or on a
// write-protected disk or a CD, is read. A folder does not open at all.
Opening SysOpenInput(const SysChar* name, SysFile& file) {
  char opened_name[kNameSize];
  if (!DosName(name, opened_name)) return Opening::kFailed;
  const dos::Result opened = dos::Open(opened_name, dos::Access::kRead);
  if (!opened.ok) return Opening::kFailed;
  const bool is_file = IsFile(opened.value);
  if (!is_file || !Record(opened_name, opened.value, file)) {
    dos::Close(opened.value);
    return is_file ? Opening::kFailed : Opening::kDevice;
  }
  return Opening::kOpened;
}

// The size by seeking to the end and back: DOS has no call that tells it
// for a handle.
bool SysIdentify(SysFile& file, SysFileId& id) {
  std::uint32_t at = 0, size = 0;
  if (!dos::Seek(file.handle, dos::SeekFrom::kCurrent, at).ok || !dos::Seek(file.handle, dos::SeekFrom::kEnd, size).ok ||
      !dos::Seek(file.handle, dos::SeekFrom::kStart, at).ok) {
    return false;
  }
  id = {};
  std::strcpy(id.name, file.true_name);
  id.size = size;
  return true;
}

// A failed read sets the carry flag: an error, never the end of the file.
std::ptrdiff_t SysRead(SysFile& file, std::uint8_t* buffer, std::size_t size) {
  const dos::Result got = dos::Read(file.handle, buffer, static_cast<std::uint16_t>(size < 0xFFFF ? size : 0xFFFF));
  return got.ok ? static_cast<std::ptrdiff_t>(got.value) : -1;
}

bool SysWrite(SysFile& file, const std::uint8_t* bytes, std::size_t size) { return WriteAll(file.handle, bytes, size); }

bool SysClose(SysFile& file) { return dos::Close(file.handle).ok; }

bool SysSameFile(const SysFile& a, const SysFile& b) { return std::strcmp(a.true_name, b.true_name) == 0; }

// DOS has no links: one canonical name is one file. A name that DOS cannot
// make canonical names no file. A folder that two drive letters show (a
// second mount, JOIN) gives two canonical names, which tell nothing.
bool SysMayNameFile(const SysChar* name, const SysFile& file) {
  char dos_name[kNameSize], canonical[kNameSize];
  return Resolve(name, dos_name, canonical) && std::strcmp(canonical, file.true_name) == 0;
}

// TRUENAME gives a canonical name for a file that does not exist as well,
// so both are looked up (their attributes) first.
bool SysNamesSameFile(const SysChar* a, const SysChar* b) {
  char na[kNameSize], ca[kNameSize], nb[kNameSize], cb[kNameSize];
  return Resolve(a, na, ca) && Resolve(b, nb, cb) && dos::Attributes(na).ok &&
         dos::Attributes(nb).ok && std::strcmp(ca, cb) == 0;
}

// --- The image -----------------------------------------------------------------

// Called by DosBreak (start.S), the int 23h handler.
extern "C" [[noreturn]] void DosOnBreak();

namespace {

// The status of a run that Ctrl+C ended, as a POSIX shell reports one that
// SIGINT ended (128 + 2); a batch file sees it as ERRORLEVEL 130.
constexpr std::uint8_t kBreakStatus = 130;

// DOS's read-only attribute (int 21h 4300h).
constexpr std::uint16_t kReadOnly = 0x01;

// The names beside the output are its own with the extension ~R and one of
// these: ~RW first, the next free one where that is taken.
constexpr char kSiblingLetters[] = "W0123456789ABCDEFGHIJKLMNOPQRSTUVXYZ";

// The image being written. `target` is the output's name as DOS opens it;
// the new file is that name with the extension ~R and `temp`, and while the
// new file takes the name the earlier image is set aside under ~R and
// `aside` (0: no such file). `temp` is 0 also when the output itself is
// written. The Ctrl+C handler reads these: DOS calls it only from within a
// DOS call, and between two calls they tell what exists.
struct Image {
  char target[kNameSize];
  char sibling[kNameSize];  // target up to its extension, then ~R and a letter
  std::size_t stem;         // the bytes of target before its extension
  std::uint16_t handle;
  bool open;
  char temp;
  char aside;
} Output;

extern "C" void DosBreak();

// The name beside the output with the extension ~R and `letter`.
const char* Sibling(char letter) {
  Output.sibling[Output.stem + 3] = letter;
  return Output.sibling;
}

// Ends the image as far as it came: the new file goes, and an earlier image
// set aside gets its name back; once the new file has the name, the earlier
// image set aside goes.
void Settle() {
  if (Output.open) dos::Close(Output.handle);
  Output.open = false;
  if (Output.temp != 0) {
    dos::Delete(Sibling(Output.temp));
    if (Output.aside != 0) dos::Rename(Sibling(Output.aside), Output.target);
  } else if (Output.aside != 0) {
    dos::Delete(Sibling(Output.aside));
  }
  Output.temp = Output.aside = 0;
}

// Copies `target` into `sibling` up to the extension of its last part, and
// ".~R" after it. False for a name that no file can have ("", "dir\",
// "..") and for one without room for the new extension.
bool PrepareSibling() {
  std::size_t part = 0, at = 0;
  for (; Output.target[at] != '\0'; ++at) {
    const char c = Output.target[at];
    if (c == '\\' || c == '/' || c == ':') part = at + 1;
  }
  std::size_t stem = part;
  while (stem < at && Output.target[stem] != '.') ++stem;
  if (stem == part || stem + 5 > kNameSize) return false;
  std::memcpy(Output.sibling, Output.target, stem);
  std::memcpy(Output.sibling + stem, ".~R?", 5);
  Output.stem = stem;
  return true;
}

}  // namespace

void DosOnBreak() {
  Settle();
  dos::Exit(kBreakStatus);
}

Opening SysCreateOutput(const SysChar* name, SysFile& file) {
  Output.open = false;
  Output.temp = Output.aside = 0;
  if (!DosName(name, Output.target) || !PrepareSibling()) return Opening::kFailed;
  // What is there now, and that it may be written, as creating it would
  // have required: a file without the read-only attribute that opens for
  // writing. A file that DOSBox cannot open at all (a host file that its
  // user may not read) still shows by its attributes.
  const dos::Result attributes = dos::Attributes(Output.target);
  if (attributes.ok && (attributes.value & kReadOnly) != 0) return Opening::kFailed;
  const dos::Result earlier = dos::Open(Output.target, dos::Access::kReadWrite);
  if (earlier.ok) {
    const bool is_file = IsFile(earlier.value);
    dos::Close(earlier.value);
    if (!is_file) return Opening::kDevice;
  } else if (attributes.ok || earlier.value != dos::kFileNotFound) {
    return Opening::kFailed;  // a folder, a missing folder, no access
  }
  dos::SetVector(0x23, DosBreak);
  std::uint16_t refusal = 0;
  for (const char* letter = kSiblingLetters; *letter != '\0'; ++letter) {
    if (std::strcmp(Sibling(*letter), Output.target) == 0) continue;
    const dos::Result made = dos::CreateNew(Output.sibling);
    refusal = made.value;
    if (made.ok) {
      Output.handle = made.value;
      Output.open = true;
      Output.temp = *letter;
      break;
    }
    if (made.value != dos::kFileExists) break;
  }
  if (!Output.open) {
    // No new file beside it (a full root folder, a folder that the host
    // does not let DOSBox write): an earlier image that may be written is
    // written in place.
    // A missing folder is DOS's own failure (DOSBox reports one in a path
    // through a file as a missing file).
    if (!earlier.ok) {
      return refusal == dos::kPathNotFound || refusal == dos::kFileNotFound ? Opening::kFailed : Opening::kNoNewFile;
    }
    const dos::Result made = dos::Create(Output.target);
    if (!made.ok) return Opening::kFailed;
    Output.handle = made.value;
    Output.open = true;
  }
  if (!IsFile(Output.handle) || !Record(Output.temp != 0 ? Sibling(Output.temp) : Output.target, Output.handle, file)) {
    Settle();
    return Opening::kFailed;
  }
  return Opening::kOpened;
}

// Close; set an earlier image aside under a free name, rename the new file
// in, delete the one set aside. DOS's rename takes no name that exists, so
// the three steps cannot be one; a failed step puts the earlier image back.
bool SysCommitOutput(SysFile& file) {
  bool done = SysClose(file);
  Output.open = false;
  if (Output.temp == 0) return done;
  if (done && dos::Attributes(Output.target).ok) {
    done = false;
    for (const char* letter = kSiblingLetters; *letter != '\0'; ++letter) {
      if (dos::Attributes(Sibling(*letter)).ok) continue;  // the new file, or another's
      Output.aside = *letter;
      done = dos::Rename(Output.target, Output.sibling).ok;
      if (!done) Output.aside = 0;
      break;
    }
  }
  if (done) {
    done = dos::Rename(Sibling(Output.temp), Output.target).ok;
    if (done) Output.temp = 0;  // the image has the name
  }
  Settle();
  return done;
}

bool SysWritesOutputDirectly(const SysFile&) { return Output.temp == 0; }

void SysDiscardOutput(SysFile& file) {
  SysClose(file);
  Output.open = false;
  Settle();
}

// --- Console -----------------------------------------------------------------

bool SysConsoleWrite(const char* bytes, std::size_t size) { return WriteAll(dos::kStandardOutput, bytes, size); }

// The console device, not a file or another device that output was
// redirected to.
bool SysConsoleIsTerminal() {
  const dos::Result information = dos::DeviceInformation(dos::kStandardOutput);
  return information.ok && dos::IsConsoleOutput(information.value);
}

// A DOS console shows the code page's bytes as they are; the messages are
// written for code page 866, which a Russian DOS loads.
TerminalCharset SysTerminalCharset() { return TerminalCharset::kCp866; }

// A DOS console takes bytes: SysTerminalCharset() never says kUtf16.
bool SysTerminalWriteUtf16(const char16_t*, std::size_t) { return false; }
