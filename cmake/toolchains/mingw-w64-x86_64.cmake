# Cross-compiling to 64-bit Windows console programs with mingw-w64
# (Debian's g++-mingw-w64-x86-64).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The POSIX-threads variant of the compilers: its C++ library has the
# std::mutex that GoogleTest needs for crc16_test.exe. The programs' code
# is the same with either variant; only the compiler's name string differs.
set(CROSS_TRIPLET x86_64-w64-mingw32)
set(CROSS_COMPILER_SUFFIX -posix)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)

# Each .exe runs alone: the C and C++ runtimes of the compiler are linked in,
# leaving only DLLs that every Windows has.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
