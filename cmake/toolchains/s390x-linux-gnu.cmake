# Cross-compiling for 64-bit IBM Z Linux (Debian s390x), the big-endian
# target, with Debian's g++-s390x-linux-gnu; the programs run under qemu-s390x.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CROSS_TRIPLET s390x-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)

# ctest and gtest_discover_tests run the target's programs through this,
# with the target's dynamic loader and libraries from its tree.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-s390x -L /usr/${CROSS_TRIPLET})
