// Files past 2 GiB and past 4 GiB for the end-to-end tests: 2 GiB is where a
// 32-bit off_t makes open fail with EOVERFLOW, 4 GiB where a 32-bit size or
// offset wraps to 0. They are written sparse, a pattern at the start, around
// 2^31 and 2^32 and at the end, and holes of zeros between, so they take no
// disk space.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tooltest {

inline constexpr std::uint64_t kLargeFileSize = (std::uint64_t{1} << 31) + 64 * 1024;
// 4 GiB, 64 KiB and 1001 bytes: it ends within a page.
inline constexpr std::uint64_t kHugeFileSize = (std::uint64_t{1} << 32) + 64 * 1024 + 1001;

// Where the pattern lies; zeros everywhere else. The runs straddle 2^31,
// where a signed 32-bit count would turn negative, and 2^32; the last one
// goes on to the end of the file.
struct PatternRun {
  std::uint64_t begin, end;
};
inline constexpr PatternRun kPatternRuns[] = {
    {0, 4096},
    {(std::uint64_t{1} << 31) - 4096, (std::uint64_t{1} << 31) + 64 * 1024},
    {(std::uint64_t{1} << 32) - 4096, kHugeFileSize},
};

// Bytes [offset, offset + size) of either file: tooltest::Pattern counted
// from the start of the file where a run lies, zeros between.
std::string LargeFileBytes(std::uint64_t offset, std::size_t size);

// Writes the file of `size` bytes (kLargeFileSize or kHugeFileSize);
// returns why the file system cannot hold it (too large a file, no room),
// else nullopt.
std::optional<std::string> WriteLargeFile(const std::filesystem::path& path, std::uint64_t size = kLargeFileSize);

// Whether the file system of `dir` has `bytes` free; returns why not, else
// nullopt. For outputs as large as the file, which are not sparse.
std::optional<std::string> NoRoomFor(const std::filesystem::path& dir, std::uint64_t bytes);

// A prefix for RunOptions that kills a run over the file after 600 s, well
// above the minute that romweld takes to copy it under qemu-user.
std::vector<std::string> LargeFileTimeLimit();

}  // namespace tooltest
