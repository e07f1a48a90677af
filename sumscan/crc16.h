// CRC-16/XMODEM: width 16, polynomial 0x1021, initial value 0, not
// reflected, no final XOR; "123456789" gives 0x31C3.
//
// Every function here has the same chained contract: an initial value of 0
// is the CRC of nothing, and feeding a buffer in chunks of any size, each
// call taking the previous result, gives the CRC of the whole.
#pragma once

#include <cstddef>
#include <cstdint>

// The reference definition: eight shift-and-XOR bit steps per byte. Every
// faster form is derived from it and tested against it.
std::uint16_t Crc16Bitwise(std::uint16_t crc, const std::uint8_t* data, std::size_t size);

// The fastest form this CPU runs.
std::uint16_t Crc16(std::uint16_t crc, const std::uint8_t* data, std::size_t size);
