// The Windows back end: files are HANDLEs opened by UTF-16 name with the
// wide calls and told apart by their file index, and standard output is the
// standard output handle. Nothing of the C runtime's streams is used.
#include <windows.h>

#include "common/system.h"

namespace {

// The access the C runtime's fopen asks for: others may read and write
// the file meanwhile, but not delete it.
constexpr DWORD kShareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;

// Only files on a disk are opened for data. A device name (CON, AUX, NUL,
// PRN, COMn, LPTn, with any extension) opens a device, which would wait for
// a keyboard or a serial line, or swallow the image; it is refused like a
// name that cannot be opened.
bool Open(const SysName& name, DWORD access, DWORD disposition, SysHandle& handle) {
  const HANDLE file =
      CreateFileW(name.c_str(), access, kShareReadWrite, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    return false;
  }
  handle = file;
  return true;
}

// Opened for no access at all: only the file's identity is read. Folders
// open too (backup semantics), so that a name is found whatever it names.
HANDLE LookUp(const SysName& name) {
  return CreateFileW(name.c_str(), 0, kShareReadWrite | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The C runtime reports no inode numbers on Windows; the file index does.
// A device (NUL, or /dev/full under Wine) has none.
bool FileIndex(HANDLE handle, BY_HANDLE_FILE_INFORMATION& info) {
  return GetFileInformationByHandle(handle, &info) != 0;
}

bool SameIndex(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

// Reads and writes go in pieces a DWORD can count.
constexpr std::size_t kLargestCall = 1u << 30;

// Hands all `count` items to `write(items, piece, put)`, a call that sets
// how many of the piece it took, going on after a short write.
template <class Item, class Write>
bool WriteInPieces(const Item* items, std::size_t count, Write write) {
  while (count > 0) {
    DWORD put = 0;
    const auto piece = static_cast<DWORD>(count < kLargestCall ? count : kLargestCall);
    if (!write(items, piece, put) || put == 0) return false;
    items += put;
    count -= put;
  }
  return true;
}

bool WriteAll(HANDLE handle, const void* bytes, std::size_t size) {
  return WriteInPieces(static_cast<const char*>(bytes), size, [handle](const char* next, DWORD piece, DWORD& put) {
    return WriteFile(handle, next, piece, &put, nullptr) != 0;
  });
}

}  // namespace

// --- Files -------------------------------------------------------------------

// A folder does not open without backup semantics, so it fails here like a
// missing file.
bool SysOpenInput(const SysName& name, SysHandle& handle) { return Open(name, GENERIC_READ, OPEN_EXISTING, handle); }

bool SysCreateOutput(const SysName& name, SysHandle& handle) {
  return Open(name, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS, handle);
}

std::ptrdiff_t SysRead(SysHandle handle, std::uint8_t* buffer, std::size_t size) {
  DWORD got = 0;
  const auto piece = static_cast<DWORD>(size < kLargestCall ? size : kLargestCall);
  if (!ReadFile(handle, buffer, piece, &got, nullptr)) {
    // The writer of a pipe closing is its end, not a failure.
    return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
  }
  return static_cast<std::ptrdiff_t>(got);
}

bool SysWrite(SysHandle handle, const std::uint8_t* bytes, std::size_t size) { return WriteAll(handle, bytes, size); }

bool SysClose(SysHandle handle) { return CloseHandle(handle) != 0; }

bool SysSameFile(SysHandle a, SysHandle b) {
  BY_HANDLE_FILE_INFORMATION ia{}, ib{};
  return FileIndex(a, ia) && FileIndex(b, ib) && SameIndex(ia, ib);
}

bool SysMayNameFile(const SysName& name, SysHandle handle) {
  const HANDLE named = LookUp(name);
  if (named == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
  }
  // A device has no file index, so it is not the open file, which has one.
  BY_HANDLE_FILE_INFORMATION named_info{}, open_info{};
  const bool same = FileIndex(named, named_info) && (!FileIndex(handle, open_info) || SameIndex(named_info, open_info));
  CloseHandle(named);
  return same;
}

bool SysNamesSameFile(const SysName& a, const SysName& b) {
  const HANDLE ha = LookUp(a);
  if (ha == INVALID_HANDLE_VALUE) return false;
  const HANDLE hb = LookUp(b);
  BY_HANDLE_FILE_INFORMATION ia{}, ib{};
  const bool same = hb != INVALID_HANDLE_VALUE && FileIndex(ha, ia) && FileIndex(hb, ib) && SameIndex(ia, ib);
  if (hb != INVALID_HANDLE_VALUE) CloseHandle(hb);
  CloseHandle(ha);
  return same;
}

// --- Mapped input ------------------------------------------------------------
// Every file is read: views of a file mapping took longer than ReadFile's
// copy under Wine, where these builds are tested.

bool SysMappable(SysHandle, std::uint64_t&) { return false; }

bool SysOnMapFault(const char*, std::size_t, int) { return false; }

const std::uint8_t* SysMapWindow(SysHandle, std::uint64_t, std::uint64_t, std::size_t&) { return nullptr; }

void SysUnmapWindow(const std::uint8_t*, std::size_t) {}

std::ptrdiff_t SysReadAt(SysHandle, std::uint8_t*, std::size_t, std::uint64_t) { return -1; }

// --- Console -----------------------------------------------------------------

bool SysConsoleWrite(const char* bytes, std::size_t size) {
  return WriteAll(GetStdHandle(STD_OUTPUT_HANDLE), bytes, size);
}

bool SysConsoleIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

// A console takes UTF-16 whatever its code page, so Cyrillic shows without
// chcp 866, and so do sumscan's Greek or Chinese names.
TerminalCharset SysTerminalCharset() { return TerminalCharset::kUtf16; }

bool SysTerminalWriteUtf16(const char16_t* units, std::size_t count) {
  static_assert(sizeof(wchar_t) == sizeof(char16_t), "a Windows wchar_t is a UTF-16 code unit");
  const HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
  return WriteInPieces(reinterpret_cast<const wchar_t*>(units), count,
                       [console](const wchar_t* next, DWORD piece, DWORD& put) {
                         return WriteConsoleW(console, next, piece, &put, nullptr) != 0;
                       });
}
