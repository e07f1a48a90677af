# Cross-compiling for 64-bit IBM Z Linux (Debian s390x), the big-endian
# target, with Debian's g++-s390x-linux-gnu; the programs run under qemu-s390x.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CROSS_TRIPLET s390x-linux-gnu)
set(CROSS_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross-linux.cmake)
