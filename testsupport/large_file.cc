/*
 * Builds sparse test files from a table of pattern runs and tells whether a folder has room for
 * large outputs. One function computes the bytes of a range in memory, and the writer stores those
 * same bytes at their offsets, so a file and what a test expects of it agree. Failures come back
 * as text, success as nullopt.
 */
#include "testsupport/large_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "testsupport/tool_run.h"

namespace tooltest {

namespace {

// The pattern on [from, to) of the file, within [offset, offset + size).
void FillPattern(std::string& bytes, std::uint64_t offset, std::uint64_t from, std::uint64_t to) {
  // For bytes 4000 to 4200 and the run 0 to 4096, begin is 4000 and end 4096: 96 bytes go to index
  // 0.
  const std::uint64_t begin = std::max(from, offset);
  const std::uint64_t end = std::min(to, offset + bytes.size());
  // Without this, end - begin, being unsigned, would wrap for a run outside the range.
  if (begin >= end) return;
  bytes.replace(static_cast<std::size_t>(begin - offset), static_cast<std::size_t>(end - begin),
                Pattern(static_cast<std::size_t>(end - begin), begin));
}

bool WriteAt(int fd, const std::string& bytes, std::uint64_t offset) {
  return pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)) == static_cast<ssize_t>(bytes.size());
}

}  // namespace

std::string LargeFileBytes(std::uint64_t offset, std::size_t size) {
  std::string bytes(size, '\0');
  for (const PatternRun& run : kPatternRuns) FillPattern(bytes, offset, run.begin, run.end);
  return bytes;
}

std::optional<std::string> WriteLargeFile(const std::filesystem::path& path, std::uint64_t size) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return "cannot create " + path.string() + ": " + std::strerror(errno);
  bool written = true;
  for (const PatternRun& run : kPatternRuns) {
    // At kLargeFileSize the second run ends exactly at the size and the third, beginning beyond
    // it, is skipped.
    const std::uint64_t end = std::min(run.end, size);
    if (written && run.begin < end) {
      written = WriteAt(fd, LargeFileBytes(run.begin, static_cast<std::size_t>(end - run.begin)), run.begin);
    }
  }
  // The last run ends the file, or else a hole does.
  written = written && ftruncate(fd, static_cast<off_t>(size)) == 0;
  // Saved first, as close may change errno.
  const int error = errno;
  close(fd);
  if (!written) {
    return "the file system of " + path.parent_path().string() + " cannot hold a file of " + std::to_string(size) +
           " bytes: " + std::strerror(error);
  }
  return std::nullopt;
}

std::optional<std::string> NoRoomFor(const std::filesystem::path& dir, std::uint64_t bytes) {
  struct statvfs info {};
  if (statvfs(dir.c_str(), &info) != 0) return "cannot tell the free space of " + dir.string();
  // Widened before multiplying, so that 32-bit fields cannot wrap; f_bavail leaves out blocks
  // reserved for root.
  const std::uint64_t free = std::uint64_t{info.f_bavail} * info.f_frsize;
  if (free < bytes) {
    return dir.string() + " has " + std::to_string(free) + " bytes free, " + std::to_string(bytes) + " needed";
  }
  return std::nullopt;
}

std::vector<std::string> LargeFileTimeLimit() { return {"timeout", "--signal=KILL", "600"}; }

}  // namespace tooltest
