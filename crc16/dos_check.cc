/*
 * Prints the CRC word of a fixed digit string, then of each file named on the command line,
 * stopping at the first failure with its status.
 */
#include "crc16/dos_check.h"

#include <cstdint>
#include <cstring>

#include "common/dos/int21.h"
#include "crc16/crc16.h"

namespace {

enum ExitStatus : int { kPrinted = 0, kCannotOpen = 2, kInputOutputFailed = 3 };

std::uint8_t buffer[kDosCheckChunkSize];

bool Print(const char* text) {
  const auto size = static_cast<std::uint16_t>(std::strlen(text));
  const dos::Result written = dos::Write(dos::kStandardOutput, text, size);
  // A write that takes fewer bytes than asked fails too.
  return written.ok && written.value == size;
}

// "NAME XXXX" and the line end.
bool PrintLine(const char* name, std::uint16_t word) {
  char hex[] = " XXXX\r\n";
  // Highest digit first, by shifts of 12, 8, 4 and 0: 0x31C3 gives "31C3".
  for (int i = 0; i < 4; ++i) hex[1 + i] = "0123456789ABCDEF"[(word >> (12 - 4 * i)) & 0xF];
  return Print(name) && Print(hex);
}

}  // namespace

int main(int argc, char* argv[]) {
  const char* check = "123456789";
  if (!PrintLine(check, Crc16(0, reinterpret_cast<const std::uint8_t*>(check), 9))) return kInputOutputFailed;
  for (int i = 1; i < argc; ++i) {
    const dos::Result opened = dos::Open(argv[i], dos::Access::kRead);
    if (!opened.ok) return kCannotOpen;
    // An empty file keeps this 0 and prints 0000.
    std::uint16_t word = 0;
    dos::Result got;
    // End of file and a failed read both stop the loop; got.ok tells them apart afterwards.
    while ((got = dos::Read(opened.value, buffer, kDosCheckChunkSize)).ok && got.value > 0) {
      word = Crc16(word, buffer, got.value);
    }
    dos::Close(opened.value);
    if (!got.ok || !PrintLine(argv[i], word)) return kInputOutputFailed;
  }
  return kPrinted;
}
