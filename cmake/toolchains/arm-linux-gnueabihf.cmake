# Cross-compiling for 32-bit ARM Linux with hardware floating point (Debian
# armhf: ARMv7-A, Thumb-2, VFPv3-D16) with Debian's g++-arm-linux-gnueabihf;
# the programs run under qemu-arm. Its off_t is 32 bits unless
# _FILE_OFFSET_BITS=64, which CMakeLists.txt defines for every build.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CROSS_TRIPLET arm-linux-gnueabihf)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)

# ctest and gtest_discover_tests run the target's programs through this,
# with the target's dynamic loader and libraries from its tree.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L /usr/${CROSS_TRIPLET})
