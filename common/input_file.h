// Opening of input files, shared by both tools: read access only, binary
// mode, and a directory counts as a file that cannot be opened.
#pragma once

#include <sys/stat.h>

#include <cstdio>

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
