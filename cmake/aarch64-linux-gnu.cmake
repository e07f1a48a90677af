# Cross-compiling for 64-bit ARM Linux (Debian arm64) with Debian's
# g++-aarch64-linux-gnu; the programs run under qemu-aarch64.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CROSS_TRIPLET aarch64-linux-gnu)
set(CROSS_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross-linux.cmake)
