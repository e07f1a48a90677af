// The Windows back end: files are HANDLEs opened by UTF-16 name with the
// wide calls and told apart by their file index, the image replaces the
// output with ReplaceFileW, and standard output is the standard output
// handle. Nothing of the C runtime's streams is used.
#include <windows.h>

#include <cstdint>
#include <cwchar>
#include <iterator>

#include "common/system.h"
#include "common/win32/device_names.h"
#include "common/win32/pieces.h"

// --- Start ---------------------------------------------------------------------

namespace {

// Standard output as the process got it, or null when it was no handle of
// this process: a parent may hand over a handle value it never let the
// child inherit, and a file opened later could be given that value and
// take the messages.
HANDLE StdOut = nullptr;

}  // namespace

// Standard output is looked at once, before any file is opened; a value
// that is no handle here counts as a closed stream, whose writes fail.
// Nothing more is needed: a closed stream leaves no lowest free number for
// the next file to take, as a descriptor does, and a write to a pipe whose
// reader went away fails (ERROR_NO_DATA) rather than raising a signal.
void SysStart() {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  SetLastError(NO_ERROR);
  if (GetFileType(out) != FILE_TYPE_UNKNOWN || GetLastError() == NO_ERROR) StdOut = out;
}

namespace {

// The C runtime's parser of the wide command line, the one that the start-up
// code of a wmain calls: the UTF-16 that the console gave, not the ANSI code
// page that main's arguments come in.
struct StartupInfo {
  int new_mode;
};
extern "C" int __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** env, int expand_wildcards, StartupInfo* info);

}  // namespace

// No wildcard is expanded, as mingw-w64's start-up code expands none
// without CRT_glob.o. A command line the runtime cannot take in (no memory)
// is no arguments at all.
SysChar** SysArguments(int& argc, char*[]) {
  static wchar_t* none[] = {nullptr};
  wchar_t** argv = nullptr;
  wchar_t** env = nullptr;
  StartupInfo info{};
  if (__wgetmainargs(&argc, &argv, &env, 0, &info) < 0 || argv == nullptr) {
    argc = 0;
    return none;
  }
  return argv;
}

namespace {

// The access the C runtime's fopen asks for: others may read and write
// the file meanwhile, but not delete it.
constexpr DWORD kShareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;

// Only files on a disk are opened for data. A device name (CON, AUX, NUL,
// PRN, COMn, LPTn, with any extension) opens a device, which would wait for
// a keyboard or a serial line, or swallow the image; it is refused as one.
Opening Open(const wchar_t* name, DWORD access, DWORD disposition, SysFile& file) {
  const HANDLE opened =
      CreateFileW(name, access, kShareReadWrite, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return NamesADevice(name) ? Opening::kDevice : Opening::kFailed;
  if (GetFileType(opened) != FILE_TYPE_DISK) {
    CloseHandle(opened);
    return Opening::kDevice;
  }
  file.handle = opened;
  return Opening::kOpened;
}

// Opened for no access at all: only the file's identity is read. Folders
// open too (backup semantics), so that a name is found whatever it names.
HANDLE LookUp(const wchar_t* name) {
  return CreateFileW(name, 0, kShareReadWrite | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The C runtime reports no inode numbers on Windows; the file index does.
// A device (NUL, or /dev/full under Wine) has none.
bool FileIndex(HANDLE handle, BY_HANDLE_FILE_INFORMATION& info) {
  return GetFileInformationByHandle(handle, &info) != 0;
}

SysFileId IdOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber, static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow,
          static_cast<std::uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow};
}

bool FileIdOf(HANDLE handle, SysFileId& id) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!FileIndex(handle, info)) return false;
  id = IdOf(info);
  return true;
}

bool SameIndex(const SysFileId& a, const SysFileId& b) { return a.volume == b.volume && a.index == b.index; }

// FileIdOf, from what is known of the open file where it can be.
bool OpenFileId(const SysFile& file, SysFileId& id) {
  if (!file.identified) return FileIdOf(file.handle, id);
  id = file.id;
  return true;
}

// The file is known from what the system said of it just now.
void Know(SysFile& file, const BY_HANDLE_FILE_INFORMATION& info) {
  file.id = IdOf(info);
  file.identified = true;
}

bool WriteAll(HANDLE handle, const void* bytes, std::size_t size) {
  return WriteInPieces<DWORD>(static_cast<const char*>(bytes), size, [handle](const char* next, DWORD piece, DWORD& put) {
    return WriteFile(handle, next, piece, &put, nullptr) != 0;
  });
}

}  // namespace

// --- Files -------------------------------------------------------------------

// A folder does not open without backup semantics, so it fails here like a
// missing file.
Opening SysOpenInput(const SysChar* name, SysFile& file) { return Open(name, GENERIC_READ, OPEN_EXISTING, file); }

bool SysIdentify(SysFile& file, SysFileId& id) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(file.handle) != FILE_TYPE_DISK || !FileIndex(file.handle, info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return false;
  }
  Know(file, info);
  id = file.id;
  return true;
}

std::ptrdiff_t SysRead(SysFile& file, std::uint8_t* buffer, std::size_t size) {
  DWORD got = 0;
  const auto piece = static_cast<DWORD>(size < kLargestCall ? size : kLargestCall);
  if (!ReadFile(file.handle, buffer, piece, &got, nullptr)) {
    // The writer of a pipe closing is its end, not a failure.
    return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
  }
  return static_cast<std::ptrdiff_t>(got);
}

bool SysWrite(SysFile& file, const std::uint8_t* bytes, std::size_t size) { return WriteAll(file.handle, bytes, size); }

bool SysClose(SysFile& file) { return CloseHandle(file.handle) != 0; }

bool SysSameFile(const SysFile& a, const SysFile& b) {
  SysFileId ia, ib;
  return OpenFileId(a, ia) && OpenFileId(b, ib) && SameIndex(ia, ib);
}

bool SysMayNameFile(const SysChar* name, const SysFile& file) {
  const HANDLE named = LookUp(name);
  if (named == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
  }
  // A device has no file index, so it is not the open file, which has one.
  SysFileId named_id, open_id;
  const bool same = FileIdOf(named, named_id) && (!OpenFileId(file, open_id) || SameIndex(named_id, open_id));
  CloseHandle(named);
  return same;
}

bool SysNamesSameFile(const SysChar* a, const SysChar* b) {
  const HANDLE ha = LookUp(a);
  if (ha == INVALID_HANDLE_VALUE) return false;
  const HANDLE hb = LookUp(b);
  SysFileId ia, ib;
  const bool same = hb != INVALID_HANDLE_VALUE && FileIdOf(ha, ia) && FileIdOf(hb, ib) && SameIndex(ia, ib);
  if (hb != INVALID_HANDLE_VALUE) CloseHandle(hb);
  CloseHandle(ha);
  return same;
}

// --- The image -------------------------------------------------------------------

namespace {

// The longest path the wide calls take, with the "\\?\" prefix.
constexpr std::size_t kPathUnits = 32768;
// New names tried when one is taken.
constexpr int kNameAttempts = 100;

// The image being written. While `replacing`, `handle` is the new file
// `temp`, which takes the name `target` (the output's full name, its links
// followed) when whole; ReplaceFileW does that where `earlier` was there.
// Otherwise the output itself is written. The console handler reads these
// on a thread of its own, so they change only under `lock`.
struct Image {
  SRWLOCK lock = SRWLOCK_INIT;
  bool replacing = false;
  bool earlier = false;
  HANDLE handle = INVALID_HANDLE_VALUE;
  wchar_t target[kPathUnits];
  wchar_t temp[kPathUnits];
} Output;

class ImageLocked {
 public:
  ImageLocked() { AcquireSRWLockExclusive(&Output.lock); }
  ~ImageLocked() { ReleaseSRWLockExclusive(&Output.lock); }
  ImageLocked(const ImageLocked&) = delete;
  ImageLocked& operator=(const ImageLocked&) = delete;
};

// Marks the open new file for deletion: it goes when its handle closes,
// at the latest as the process ends. False when the system refused.
bool MarkForDeletion(HANDLE file) {
  FILE_DISPOSITION_INFO gone{};
  gone.DeleteFile = TRUE;
  return SetFileInformationByHandle(file, FileDispositionInfo, &gone, sizeof gone) != 0;
}

// Ctrl+C, Ctrl+Break and the console window closing end the process as
// Windows' own handler would, with the new file removed first. The lock is
// never given back, so the image cannot take its name after this. Logoff
// and shutdown are left alone: they reach only services, which go on.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  AcquireSRWLockExclusive(&Output.lock);
  if (Output.replacing && !MarkForDeletion(Output.handle)) {
    CloseHandle(Output.handle);
    DeleteFileW(Output.temp);
  }
  ExitProcess(STATUS_CONTROL_C_EXIT);
}

// Installed once; a process started with Ctrl+C ignored keeps ignoring it.
void CatchConsoleEvents() {
  static bool caught = false;
  if (!caught) caught = SetConsoleCtrlHandler(OnConsoleEvent, TRUE) != 0;
}

// Where the last part of a full path starts.
const wchar_t* LastPart(const wchar_t* path) {
  const wchar_t* slash = std::wcsrchr(path, L'\\');
  return slash == nullptr ? path : slash + 1;
}

// Appends `text` to `path`, of which `length` units are taken; false when
// it does not fit.
bool Append(wchar_t (&path)[kPathUnits], std::size_t& length, const wchar_t* text, std::size_t count) {
  if (length + count >= kPathUnits) return false;
  std::wmemcpy(path + length, text, count);
  length += count;
  path[length] = L'\0';
  return true;
}

// The file the output names: for an existing one, its final path, with
// every link followed, as the system gives it for `existing`; else the
// name made whole (".." resolved, trailing dots and blanks dropped),
// prefixed for the wide calls to take it at any length. False for a
// device's name or no file name at all ("", "dir\").
bool TargetOf(const wchar_t* name, HANDLE existing, wchar_t (&target)[kPathUnits]) {
  if (existing != INVALID_HANDLE_VALUE) {
    const DWORD length = GetFinalPathNameByHandleW(existing, target, kPathUnits, FILE_NAME_NORMALIZED);
    if (length > 0 && length < kPathUnits) return *LastPart(target) != L'\0';
  }
  wchar_t full[kPathUnits];
  const DWORD length = GetFullPathNameW(name, kPathUnits, full, nullptr);
  if (length == 0 || length >= kPathUnits || *LastPart(full) == L'\0') return false;
  std::size_t used = 0;
  target[0] = L'\0';
  if (full[0] == L'\\' && full[1] == L'\\') {
    // "\\.\COM1" and the like are devices; "\\server\share\..." a share.
    if (full[2] == L'.' || full[2] == L'?') return false;
    return Append(target, used, L"\\\\?\\UNC", 7) && Append(target, used, full + 1, length - 1);
  }
  return Append(target, used, L"\\\\?\\", 4) && Append(target, used, full, length);
}

// Mixes the bits of `x` (the finalizer of splitmix64).
std::uint64_t Mix(std::uint64_t x) {
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
  return x ^ (x >> 31);
}

// A name for the new file beside `target`: ".NAME.romweld-XXXXXX", which
// says what a file left by a killed process is. XXXXXX is drawn from the
// clock, the process and the attempt, in letters and digits of one case,
// as the file system ignores case. A long name is shortened to leave room.
bool TempName(const wchar_t* target, int attempt, wchar_t (&temp)[kPathUnits]) {
  constexpr std::size_t kLongestBase = 200;  // of the 255 units a name may have
  const wchar_t* base = LastPart(target);
  std::size_t base_length = std::wcslen(base);
  if (base_length > kLongestBase) base_length = kLongestBase;
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  std::uint64_t bits = Mix(static_cast<std::uint64_t>(now.QuadPart) ^
                           static_cast<std::uint64_t>(GetCurrentProcessId()) << 32 ^ static_cast<std::uint64_t>(attempt));
  constexpr wchar_t kDigits[] = L"0123456789abcdefghijklmnopqrstuvwxyz";
  wchar_t random[6];
  for (wchar_t& unit : random) {
    unit = kDigits[bits % 36];
    bits /= 36;
  }
  std::size_t used = 0;
  temp[0] = L'\0';
  constexpr wchar_t kTag[] = L".romweld-";
  return Append(temp, used, target, static_cast<std::size_t>(base - target)) && Append(temp, used, L".", 1) &&
         Append(temp, used, base, base_length) && Append(temp, used, kTag, std::size(kTag) - 1) &&
         Append(temp, used, random, std::size(random));
}

// The attributes of an earlier image that the new one takes. Read-only
// never comes here (such an output is refused); archive is set anew, as
// the file is new.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Opens the existing output, if any, as today's writing it would need it:
// for reading and writing, shared as before, on a disk, not read-only.
// `replaceable` tells whether it may be renamed over too (DELETE access,
// which ReplaceFileW needs, and which another program's open may deny while
// it still lets others write), `info` what the system says of it. A
// failure when it exists and cannot be written.
Opening OpenEarlier(const wchar_t* name, HANDLE& existing, bool& replaceable, BY_HANDLE_FILE_INFORMATION& info) {
  constexpr DWORD kWrite = GENERIC_READ | GENERIC_WRITE;
  replaceable = true;
  existing = CreateFileW(name, kWrite | DELETE, kShareReadWrite, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (existing == INVALID_HANDLE_VALUE) {
    // A device that did not open (a printer that is not there) is no file
    // to make either.
    if (NamesADevice(name)) return Opening::kDevice;
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return Opening::kOpened;
    if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) return Opening::kFailed;
    replaceable = false;
    existing = CreateFileW(name, kWrite, kShareReadWrite, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (existing == INVALID_HANDLE_VALUE) return Opening::kFailed;
  }
  // Windows refuses to write a read-only file whoever asks; Wine run as root
  // opens it all the same, so the attribute is looked at as well.
  const bool disk = GetFileType(existing) == FILE_TYPE_DISK;
  if (!disk || !FileIndex(existing, info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
    CloseHandle(existing);
    existing = INVALID_HANDLE_VALUE;
    return disk ? Opening::kFailed : Opening::kDevice;
  }
  return Opening::kOpened;
}

// The existing output, written in place: emptied, as CREATE_ALWAYS did.
Opening WriteInPlace(HANDLE existing, const BY_HANDLE_FILE_INFORMATION& info, SysFile& file) {
  const LARGE_INTEGER start{};
  if (!SetFilePointerEx(existing, start, nullptr, FILE_BEGIN) || !SetEndOfFile(existing)) {
    CloseHandle(existing);
    return Opening::kFailed;
  }
  file.handle = existing;
  Know(file, info);
  return Opening::kOpened;
}

// Gives the closed new file the output's name. `lost` is set when Windows
// removed the earlier file but left the new one under its own name, which
// then holds the only whole image.
bool GiveOutputItsName(bool& lost) {
  lost = false;
  if (Output.earlier) {
    if (ReplaceFileW(Output.target, Output.temp, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS,
                     nullptr, nullptr)) {
      return true;
    }
    const DWORD error = GetLastError();
    // Gone meanwhile: there is nothing left to replace.
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_UNABLE_TO_MOVE_REPLACEMENT) return false;
    lost = error == ERROR_UNABLE_TO_MOVE_REPLACEMENT;
  }
  if (MoveFileExW(Output.temp, Output.target, MOVEFILE_REPLACE_EXISTING)) return true;
  lost = lost && GetFileAttributesW(Output.target) == INVALID_FILE_ATTRIBUTES;
  return false;
}

}  // namespace

Opening SysCreateOutput(const SysChar* name, SysFile& file) {
  {
    const ImageLocked locked;
    Output.replacing = false;
  }
  HANDLE existing = INVALID_HANDLE_VALUE;
  bool replaceable = true;
  BY_HANDLE_FILE_INFORMATION info{};
  if (const Opening opened = OpenEarlier(name, existing, replaceable, info); opened != Opening::kOpened) return opened;
  const bool earlier = existing != INVALID_HANDLE_VALUE;
  if (!TargetOf(name, existing, Output.target)) {
    if (earlier) CloseHandle(existing);
    return Opening::kFailed;
  }
  if (!replaceable) return WriteInPlace(existing, info, file);
  CatchConsoleEvents();
  const DWORD kept = earlier ? info.dwFileAttributes & kKeptAttributes : 0;
  const DWORD attributes = kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL;
  HANDLE fresh = INVALID_HANDLE_VALUE;
  DWORD error = ERROR_FILE_EXISTS;
  {
    // The new file and the record of it come and go together.
    const ImageLocked locked;
    for (int attempt = 0; attempt < kNameAttempts && (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS);
         ++attempt) {
      if (!TempName(Output.target, attempt, Output.temp)) break;
      // CREATE_NEW: nothing planted under the name is written through.
      fresh = CreateFileW(Output.temp, GENERIC_READ | GENERIC_WRITE | DELETE, kShareReadWrite, nullptr, CREATE_NEW,
                          attributes, nullptr);
      if (fresh != INVALID_HANDLE_VALUE) break;
      error = GetLastError();
    }
    if (fresh != INVALID_HANDLE_VALUE) {
      Output.handle = fresh;
      Output.earlier = earlier;
      Output.replacing = true;
    }
  }
  if (fresh == INVALID_HANDLE_VALUE) {
    // A folder that takes no new file, beside an earlier image that may be
    // written: that image is written in place.
    if (earlier && error == ERROR_ACCESS_DENIED) return WriteInPlace(existing, info, file);
    if (earlier) CloseHandle(existing);
    // A missing folder is the system's own failure.
    return error == ERROR_PATH_NOT_FOUND ? Opening::kFailed : Opening::kNoNewFile;
  }
  if (earlier) CloseHandle(existing);
  file.handle = fresh;
  if (FileIndex(fresh, info)) Know(file, info);
  return Opening::kOpened;
}

bool SysCommitOutput(SysFile& file) {
  const HANDLE handle = file.handle;
  const ImageLocked locked;
  if (!Output.replacing || handle != Output.handle) return CloseHandle(handle) != 0;
  Output.replacing = false;
  bool lost = false;
  const bool done = CloseHandle(handle) != 0 && GiveOutputItsName(lost);
  if (!done && !lost) DeleteFileW(Output.temp);
  return done;
}

bool SysWritesOutputDirectly(const SysFile& file) {
  const ImageLocked locked;
  return !Output.replacing || file.handle != Output.handle;
}

void SysDiscardOutput(SysFile& file) {
  const HANDLE handle = file.handle;
  const ImageLocked locked;
  if (!Output.replacing || handle != Output.handle) {
    CloseHandle(handle);
    return;
  }
  Output.replacing = false;
  const bool marked = MarkForDeletion(handle);
  CloseHandle(handle);
  if (!marked) DeleteFileW(Output.temp);
}

// --- Console -----------------------------------------------------------------

bool SysConsoleWrite(const char* bytes, std::size_t size) { return StdOut != nullptr && WriteAll(StdOut, bytes, size); }

bool SysConsoleIsTerminal() {
  DWORD mode = 0;
  return StdOut != nullptr && GetConsoleMode(StdOut, &mode) != 0;
}

// A console takes UTF-16 whatever its code page, so Cyrillic shows without
// chcp 866, and so do sumscan's Greek or Chinese names.
TerminalCharset SysTerminalCharset() { return TerminalCharset::kUtf16; }

bool SysTerminalWriteUtf16(const char16_t* units, std::size_t count) {
  static_assert(sizeof(wchar_t) == sizeof(char16_t), "a Windows wchar_t is a UTF-16 code unit");
  const HANDLE console = StdOut;
  return WriteInPieces<DWORD>(reinterpret_cast<const wchar_t*>(units), count,
                       [console](const wchar_t* next, DWORD piece, DWORD& put) {
                         return WriteConsoleW(console, next, piece, &put, nullptr) != 0;
                       });
}
