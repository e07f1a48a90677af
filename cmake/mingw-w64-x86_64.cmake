# Cross-compiling to 64-bit Windows console programs with mingw-w64
# (Debian's g++-mingw-w64-x86-64).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The POSIX-threads variant of the compilers: its C++ library has the
# std::mutex that GoogleTest needs for crc16_test.exe. The programs' code
# is the same with either variant; only the compiler's name string differs.
set(MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLET}-g++-posix)

# Libraries and headers only from the target's tree; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Each .exe runs alone: the C and C++ runtimes of the compiler are linked in,
# leaving only DLLs that every Windows has.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
