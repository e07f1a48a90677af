// crc16dos (dos_check.cc): the table kernel on DOS, for the host's
// crc16_dos_test to hold against the reference. Prints "123456789 XXXX",
// the catalogue check value, then "NAME XXXX" for each file named on the
// command line, each line ended by CR LF. Status 0, 2 when a file cannot be
// opened, 3 when a read or the output fails.
#pragma once

#include <cstdint>

// The bytes of one read: odd, so that the words chain across calls and
// misaligned tails.
inline constexpr std::uint16_t kDosCheckChunkSize = 4093;
