// Opening of input files, shared by both tools: read access only, binary
// mode, and a directory counts as a file that cannot be opened. Also tells
// whether two names or streams are the same file. Names are the system's
// (common/file_name.h).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdio>

#include "common/file_name.h"

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#endif

// Block files and sumscan's input may be larger than 2 GiB: with a 32-bit
// off_t fopen or fstat would refuse them (EOVERFLOW).
static_assert(sizeof(off_t) >= 8, "build with _FILE_OFFSET_BITS=64, as CMakeLists.txt does");

// Reading only, so that read-only files and files the user may read but not
// write are accepted. POSIX lets a directory be opened as a stream whose
// every read then fails; it is refused here like a missing file.
inline std::FILE* OpenInputFile(const SysChar* name) {
  std::FILE* file = OpenFile(name, "rb");
  if (file == nullptr) return nullptr;
  struct stat info {};
  if (fstat(fileno(file), &info) != 0 || S_ISDIR(info.st_mode)) {
    std::fclose(file);
    return nullptr;
  }
  return file;
}

#if defined(_WIN32)
inline HANDLE HandleOf(std::FILE* file) { return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))); }

// The C runtime reports no inode numbers on Windows; the file index does.
inline bool SameFileIndex(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}
#endif

// True when both streams are open on the same file, by whatever names.
inline bool IsSameFile(std::FILE* a, std::FILE* b) {
#if defined(_WIN32)
  BY_HANDLE_FILE_INFORMATION ia{}, ib{};
  return GetFileInformationByHandle(HandleOf(a), &ia) && GetFileInformationByHandle(HandleOf(b), &ib) &&
         SameFileIndex(ia, ib);
#else
  struct stat ia {}, ib {};
  if (fstat(fileno(a), &ia) != 0 || fstat(fileno(b), &ib) != 0) return false;
  return ia.st_dev == ib.st_dev && ia.st_ino == ib.st_ino;
#endif
}

// True when `name` may name the file open as `file`: it does, or it exists
// and cannot be told apart. Only a missing file is surely another one. The
// name is looked up, never opened, so a FIFO or a device is left untouched.
inline bool MayNameOpenFile(const SysChar* name, std::FILE* file) {
#if defined(_WIN32)
  // No access asked: only the file's identity is read.
  const HANDLE named = CreateFileW(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (named == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
  }
  // A device (NUL, or /dev/full under Wine) has no file index, so it is not
  // the open file, which does.
  BY_HANDLE_FILE_INFORMATION named_info{}, open_info{};
  const bool same = GetFileInformationByHandle(named, &named_info) &&
                    (!GetFileInformationByHandle(HandleOf(file), &open_info) || SameFileIndex(named_info, open_info));
  CloseHandle(named);
  return same;
#else
  struct stat by_name {}, open {};
  if (stat(name, &by_name) != 0) return errno != ENOENT;
  if (fstat(fileno(file), &open) != 0) return true;
  return by_name.st_dev == open.st_dev && by_name.st_ino == open.st_ino;
#endif
}
