// Calls of the Windows API count in DWORDs: anything larger goes in
// pieces. No Windows call here, so that the host's tests hold it too.
#ifndef COMMON_WIN32_PIECES_H_
#define COMMON_WIN32_PIECES_H_

#include <cstddef>

// The most one read or write is asked for.
constexpr std::size_t kLargestCall = std::size_t{1} << 30;

// Hands all `count` items to `write(items, piece, put)`, a call that sets
// in `put` (a DWORD on Windows) how many of the piece it took, going on
// after a short write. False when a call fails or takes nothing.
template <class Count, class Item, class Write>
bool WriteInPieces(const Item* items, std::size_t count, Write write) {
  while (count > 0) {
    Count put = 0;
    const auto piece = static_cast<Count>(count < kLargestCall ? count : kLargestCall);
    if (!write(items, piece, put) || put == 0) return false;
    items += put;
    count -= put;
  }
  return true;
}

#endif  // COMMON_WIN32_PIECES_H_
