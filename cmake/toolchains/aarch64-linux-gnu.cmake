# Cross-compiling for 64-bit ARM Linux (Debian arm64) with Debian's
# g++-aarch64-linux-gnu; the programs run under qemu-aarch64.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CROSS_TRIPLET aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)

# ctest and gtest_discover_tests run the target's programs through this,
# with the target's dynamic loader and libraries from its tree.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/${CROSS_TRIPLET})
