// How the POSIX back end reads an input, in one place for the back end and
// the tests that pick their file sizes at its edges.
#pragma once

#include <cstddef>
#include <cstdint>

namespace posix {

// Bytes per read of a file read through whole (sumscan). 1 MiB: each read
// call costs microseconds of its own, so fewer and larger reads take less
// time in the kernel than 128 KiB ones, and a chunk still fits the L2 cache
// it is copied into, where the CRC reads it.
inline constexpr std::size_t kReadChunkSize = 1024 * 1024;

// From 256 KiB on a mapped file takes less time than reading it (15 % less
// at 256 KiB, 22 % at 512 KiB): the reads fault in as many pages of
// sumscan's buffer and copy every byte. Below it the two were no further
// apart than runs of one build.
inline constexpr std::size_t kMapThreshold = std::size_t{256} << 10;

// 4 MiB windows: from 2 to 16 MiB all took the same time where the file
// cache holds large pages, larger ones were slower where it holds small
// ones (the kernel's bookkeeping for a window no longer stays in the CPU's
// caches until the window is unmapped), and the window is most of the
// process's memory. A multiple of 2 MiB, so that the kernel can map whole
// 2 MiB pages of the cache.
inline constexpr std::size_t kMapWindow = std::size_t{4} << 20;

}  // namespace posix
