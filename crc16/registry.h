// The registry of the CRC-16 kernels in a hosted build, for the dispatch and
// for the tests, benchmarks and fuzzers that hold each kernel against the
// reference. A build with the table kernel alone (DOS) has no registry.
#pragma once

#include <span>

#include "crc16/crc16.h"

// A kernel compiled into this build. Its function may be called only where
// supported() says the CPU and the operating system run its instructions.
struct Crc16Kernel {
  const char* name;  // "vpclmul", "vpclmul-avx2", "clmul", "pmull" or "table"
  Crc16Function* function;
  bool (*supported)();
};

// Every kernel of this build, fastest first. The last is the table kernel,
// supported everywhere.
std::span<const Crc16Kernel> Crc16Kernels();
