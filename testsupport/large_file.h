// A file just past 2 GiB for the end-to-end tests: the size at which a
// 32-bit off_t makes fopen fail with EOVERFLOW. It is written sparse, a
// pattern at both ends and a hole of zeros between, so it takes no disk space.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tooltest {

inline constexpr std::uint64_t kLargeFileSize = (std::uint64_t{1} << 31) + 64 * 1024;
// The pattern lies on [0, kLargeHeadEnd) and [kLargeTailBegin, kLargeFileSize);
// the tail straddles 2^31, where a signed 32-bit count would turn negative.
inline constexpr std::uint64_t kLargeHeadEnd = 4096;
inline constexpr std::uint64_t kLargeTailBegin = (std::uint64_t{1} << 31) - 4096;

// Bytes [offset, offset + size) of the file: tooltest::Pattern, counted
// from the start of the file, where it holds the pattern, and zeros between.
std::string LargeFileBytes(std::uint64_t offset, std::size_t size);

// Writes the file; returns why the file system cannot hold it (too large a
// file, no room), else nullopt.
std::optional<std::string> WriteLargeFile(const std::filesystem::path& path);

// Whether the file system of `dir` has `bytes` free; returns why not, else
// nullopt. For outputs as large as the file, which are not sparse.
std::optional<std::string> NoRoomFor(const std::filesystem::path& dir, std::uint64_t bytes);

// A prefix for RunOptions that kills a run over the file after 600 s, well
// above the minute that romweld takes to copy it under qemu-user.
std::vector<std::string> LargeFileTimeLimit();

}  // namespace tooltest
