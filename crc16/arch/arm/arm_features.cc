/*
 * Tests one bit of the auxiliary vector's AT_HWCAP word; a missing entry reads as zero, so as
 * unsupported.
 */
#include <asm/hwcap.h>
#include <sys/auxv.h>

#include "crc16/arch/arm/arm_kernels.h"

bool Crc16PmullSupported() { return (getauxval(AT_HWCAP) & HWCAP_PMULL) != 0; }
