# Shared part of the cross toolchains: Debian's <triplet>-gcc and
# <triplet>-g++, with the target's tree /usr/<triplet> as the only place for
# libraries and headers. The including file sets CMAKE_SYSTEM_NAME,
# CMAKE_SYSTEM_PROCESSOR, CROSS_TRIPLET and, for a variant of the compilers,
# CROSS_COMPILER_SUFFIX first.
set(CMAKE_C_COMPILER ${CROSS_TRIPLET}-gcc${CROSS_COMPILER_SUFFIX})
set(CMAKE_CXX_COMPILER ${CROSS_TRIPLET}-g++${CROSS_COMPILER_SUFFIX})

# Libraries and headers only from the target's tree; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
