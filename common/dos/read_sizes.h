// How the DOS back end reads an input, in one place for the back end and
// the tests that pick their file sizes at its edges.
#pragma once

#include <cstddef>

namespace dos {

// Bytes per read of a file read through whole (sumscan): half the segment
// would leave too little for the rest, and larger reads gain nothing, as
// DOS moves sectors one by one through its own buffers anyway.
inline constexpr std::size_t kReadChunkSize = 16 * 1024;

}  // namespace dos
