// The x86-64 CRC-16 folding kernels and the probes that say, from cpuid and
// XCR0, whether this CPU and operating system run them. Each kernel is
// built only with the instruction-set flags of its own translation unit;
// the probes are built for any x86-64.
#pragma once

#include <cstddef>
#include <cstdint>

// 128-bit registers: PCLMULQDQ and SSE4.1, eight lanes, 128 bytes per step.
std::uint16_t Crc16Clmul(std::uint16_t crc, const std::uint8_t* data, std::size_t size);
bool Crc16ClmulSupported();

// 256-bit registers of two blocks: VPCLMULQDQ with AVX2, no AVX-512 needed;
// four lanes, 128 bytes per step.
std::uint16_t Crc16VpclmulAvx2(std::uint16_t crc, const std::uint8_t* data, std::size_t size);
bool Crc16VpclmulAvx2Supported();

// 512-bit registers of four blocks: VPCLMULQDQ with AVX-512F and AVX-512BW;
// four lanes, 256 bytes per step.
std::uint16_t Crc16Vpclmul(std::uint16_t crc, const std::uint8_t* data, std::size_t size);
bool Crc16VpclmulSupported();
