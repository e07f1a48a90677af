// libFuzzer target for the CRC-16 kernels: every kernel of the registry that
// this CPU runs, and the dispatch, computes the CRC of a message from an
// initial value, fed in chunks split at points chosen by the input, and must
// give the reference definition's word for the whole. A mismatch aborts.
//
// The input: bytes 0-1 the initial value (big-endian), byte 2 the message's
// offset from a 64-byte boundary (low 6 bits), byte 3 the number of split
// points (low 4 bits), then two bytes for each split point (big-endian,
// taken modulo the message size + 1), then the message. A short input
// leaves the missing fields 0.
#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "crc16/registry.h"

namespace {

constexpr std::size_t kAlignment = 64;

// The input's fields in order; past the end, each field reads as 0.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  unsigned Byte() { return at_ < size_ ? data_[at_++] : 0; }
  unsigned Word() {
    const unsigned high = Byte();
    return (high << 8) | Byte();
  }
  const std::uint8_t* Rest() const { return data_ + std::min(at_, size_); }
  std::size_t RestSize() const { return at_ < size_ ? size_ - at_ : 0; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// The message at the wanted offset from a 64-byte boundary, with the memory
// around it poisoned, so that AddressSanitizer reports any read outside it.
class PlacedMessage {
 public:
  PlacedMessage(const std::uint8_t* bytes, std::size_t size, std::size_t offset)
      : storage_(new std::uint8_t[size + 2 * kAlignment]), size_(size + 2 * kAlignment) {
    const auto base = reinterpret_cast<std::uintptr_t>(storage_.get());
    const std::size_t lead = (kAlignment - base % kAlignment) % kAlignment + offset;
    data_ = storage_.get() + lead;
    std::copy(bytes, bytes + size, data_);
    ASAN_POISON_MEMORY_REGION(storage_.get(), lead);
    ASAN_POISON_MEMORY_REGION(data_ + size, size_ - lead - size);
  }
  ~PlacedMessage() { ASAN_UNPOISON_MEMORY_REGION(storage_.get(), size_); }
  PlacedMessage(const PlacedMessage&) = delete;
  PlacedMessage& operator=(const PlacedMessage&) = delete;
  const std::uint8_t* data() const { return data_; }

 private:
  std::unique_ptr<std::uint8_t[]> storage_;
  std::size_t size_;
  std::uint8_t* data_;
};

// The registry's kernels that this CPU runs, probed once.
const std::vector<Crc16Kernel>& SupportedKernels() {
  static const std::vector<Crc16Kernel> kernels = [] {
    std::vector<Crc16Kernel> supported;
    for (const Crc16Kernel& k : Crc16Kernels()) {
      if (k.supported()) supported.push_back(k);
    }
    return supported;
  }();
  return kernels;
}

void Check(const char* kernel, Crc16Function* function, std::uint16_t initial, const std::uint8_t* message,
           std::size_t size, const std::vector<std::size_t>& splits, std::uint16_t expected) {
  std::uint16_t crc = initial;
  std::size_t at = 0;
  for (const std::size_t split : splits) {
    crc = function(crc, message + at, split - at);
    at = split;
  }
  crc = function(crc, message + at, size - at);
  if (crc != expected) {
    std::fprintf(stderr, "%s kernel: %04X, the reference %04X; initial %04X, size %zu, splits", kernel, crc,
                 expected, initial, size);
    for (const std::size_t split : splits) std::fprintf(stderr, " %zu", split);
    std::fprintf(stderr, "\n");
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader input(data, size);
  const auto initial = static_cast<std::uint16_t>(input.Word());
  const std::size_t offset = input.Byte() % kAlignment;
  const unsigned splitCount = input.Byte() % 16;
  std::vector<unsigned> rawSplits;
  for (unsigned i = 0; i < splitCount; ++i) rawSplits.push_back(input.Word());

  const std::size_t messageSize = input.RestSize();
  const PlacedMessage message(input.Rest(), messageSize, offset);
  std::vector<std::size_t> splits;
  for (const unsigned split : rawSplits) splits.push_back(split % (messageSize + 1));
  std::sort(splits.begin(), splits.end());

  const std::uint16_t expected = Crc16Bitwise(initial, message.data(), messageSize);
  for (const Crc16Kernel& kernel : SupportedKernels()) {
    Check(kernel.name, kernel.function, initial, message.data(), messageSize, splits, expected);
  }
  Check("dispatch", Crc16, initial, message.data(), messageSize, splits, expected);
  return 0;
}
