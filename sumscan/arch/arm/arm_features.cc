// Whether this CPU runs the PMULL kernel, as Linux reports it. Built for any
// aarch64: this file gets no instruction-set flags.
#include <asm/hwcap.h>
#include <sys/auxv.h>

#include "sumscan/arch/arm/crc16_arm.h"

bool Crc16PmullSupported() { return (getauxval(AT_HWCAP) & HWCAP_PMULL) != 0; }
