// Opening of input files, shared by both tools: read access only, binary
// mode, and a directory counts as a file that cannot be opened. Also tells
// whether two open streams are the same file.
#pragma once

#include <sys/stat.h>

#include <cstdio>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#endif

// Reading only, so that read-only files and files the user may read but not
// write are accepted. POSIX lets a directory be opened as a stream whose
// every read then fails; it is refused here like a missing file.
inline std::FILE* OpenInputFile(const char* name) {
  std::FILE* file = std::fopen(name, "rb");
  if (file == nullptr) return nullptr;
  struct stat info {};
  if (fstat(fileno(file), &info) != 0 || S_ISDIR(info.st_mode)) {
    std::fclose(file);
    return nullptr;
  }
  return file;
}

// True when both streams are open on the same file, by whatever names.
inline bool IsSameFile(std::FILE* a, std::FILE* b) {
#if defined(_WIN32)
  // The C runtime reports no inode numbers on Windows; the file index does.
  BY_HANDLE_FILE_INFORMATION ia{}, ib{};
  const auto ha = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(a)));
  const auto hb = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(b)));
  if (!GetFileInformationByHandle(ha, &ia) || !GetFileInformationByHandle(hb, &ib)) return false;
  return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
         ia.nFileIndexLow == ib.nFileIndexLow;
#else
  struct stat ia {}, ib {};
  if (fstat(fileno(a), &ia) != 0 || fstat(fileno(b), &ib) != 0) return false;
  return ia.st_dev == ib.st_dev && ia.st_ino == ib.st_ino;
#endif
}
