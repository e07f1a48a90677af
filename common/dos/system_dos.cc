// The DOS back end: files are DOS handles, told apart by the canonical name
// that TRUENAME gives (DOS keeps no other identity of a file that a program
// may ask for), and standard output is handle 1. Every call goes through
// int 21h (common/dos/int21.h, which names each function).
#include <cstring>

#include "common/dos/int21.h"
#include "common/system.h"

namespace {

// The canonical name of each file open through this back end, taken when
// it was opened, for SysSameFile: a handle alone tells DOS's callers
// nothing of its file. The shared file code keeps at most four files open.
struct Opened {
  SysHandle handle;
  char true_name[dos::kTrueNameSize];  // empty: the place is free
};
constexpr int kMaxOpened = 4;
Opened OpenedFiles[kMaxOpened];

Opened* Find(SysHandle handle) {
  for (Opened& opened : OpenedFiles) {
    if (opened.true_name[0] != '\0' && opened.handle == handle) return &opened;
  }
  return nullptr;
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

// Opens or creates `name` by `open`, refuses a character device (CON, AUX,
// NUL, PRN, COMn, LPTn, with any extension: DOS opens the device for each),
// which would wait for a keyboard or a serial line, or swallow the image,
// and records the file's canonical name. A name that DOS cannot make
// canonical fails like one it cannot open.
template <class OpenCall>
bool OpenFile(const SysName& name, SysHandle& handle, OpenCall open) {
  Opened* place = nullptr;
  for (Opened& opened : OpenedFiles) {
    if (opened.true_name[0] == '\0') place = &opened;
  }
  char canonical[dos::kTrueNameSize];
  if (place == nullptr || !dos::TrueName(name.c_str(), canonical).ok || canonical[0] == '\0') return false;
  const dos::Result opened = open(name.c_str());
  if (!opened.ok) return false;
  const dos::Result information = dos::DeviceInformation(opened.value);
  if (!information.ok || dos::IsCharacterDevice(information.value)) {
    dos::Close(opened.value);
    return false;
  }
  place->handle = opened.value;
  std::strcpy(place->true_name, canonical);
  handle = opened.value;
  return true;
}

}  // namespace

// --- Files -------------------------------------------------------------------

// Read-only access, so that a file with DOS's read-only attribute, or on a
// write-protected disk or a CD, is read. A folder does not open at all.
bool SysOpenInput(const SysName& name, SysHandle& handle) {
  return OpenFile(name, handle, [](const char* path) { return dos::Open(path, dos::Access::kRead); });
}

bool SysCreateOutput(const SysName& name, SysHandle& handle) {
  return OpenFile(name, handle, [](const char* path) { return dos::Create(path); });
}

// A failed read sets the carry flag: an error, never the end of the file.
std::ptrdiff_t SysRead(SysHandle handle, std::uint8_t* buffer, std::size_t size) {
  const dos::Result got = dos::Read(handle, buffer, static_cast<std::uint16_t>(size < 0xFFFF ? size : 0xFFFF));
  return got.ok ? static_cast<std::ptrdiff_t>(got.value) : -1;
}

bool SysWrite(SysHandle handle, const std::uint8_t* bytes, std::size_t size) { return WriteAll(handle, bytes, size); }

bool SysClose(SysHandle handle) {
  if (Opened* opened = Find(handle)) opened->true_name[0] = '\0';
  return dos::Close(handle).ok;
}

bool SysSameFile(SysHandle a, SysHandle b) {
  const Opened* ia = Find(a);
  const Opened* ib = Find(b);
  return ia != nullptr && ib != nullptr && std::strcmp(ia->true_name, ib->true_name) == 0;
}

// DOS has no links: one canonical name is one file. A name that DOS cannot
// make canonical names no file.
bool SysMayNameFile(const SysName& name, SysHandle handle) {
  const Opened* opened = Find(handle);
  if (opened == nullptr) return true;  // not opened here: cannot be ruled out
  char canonical[dos::kTrueNameSize];
  return dos::TrueName(name.c_str(), canonical).ok && std::strcmp(canonical, opened->true_name) == 0;
}

// TRUENAME gives a canonical name for a file that does not exist as well,
// so both are looked up (their attributes) first.
bool SysNamesSameFile(const SysName& a, const SysName& b) {
  char ca[dos::kTrueNameSize], cb[dos::kTrueNameSize];
  return dos::Attributes(a.c_str()).ok && dos::Attributes(b.c_str()).ok && dos::TrueName(a.c_str(), ca).ok &&
         dos::TrueName(b.c_str(), cb).ok && std::strcmp(ca, cb) == 0;
}

// --- Mapped input ------------------------------------------------------------
// Every file is read: DOS maps nothing into a program's memory.

bool SysMappable(SysHandle, std::uint64_t&) { return false; }

bool SysOnMapFault(const char*, std::size_t, int) { return false; }

const std::uint8_t* SysMapWindow(SysHandle, std::uint64_t, std::uint64_t, std::size_t&) { return nullptr; }

void SysUnmapWindow(const std::uint8_t*, std::size_t) {}

std::ptrdiff_t SysReadAt(SysHandle, std::uint8_t*, std::size_t, std::uint64_t) { return -1; }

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
