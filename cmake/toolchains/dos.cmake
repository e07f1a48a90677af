# DOS programs for a 386 or later, with Debian's clang and ld.lld alone: no
# C library and no C++ library, only what common/dos/ supplies.
#
# -m16 makes real-mode code that uses the 386's 32-bit registers through
# operand-size prefixes; -march=i386 keeps out every later instruction
# (SSE above all, which DOSBox does not emulate). Each program is one 64 KiB
# segment (common/dos/dos.ld), so pointers are 16-bit offsets in 32-bit
# registers.
set(CMAKE_SYSTEM_NAME DOS)
set(CMAKE_SYSTEM_PROCESSOR i386)

set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_ASM_COMPILER clang)
set(CMAKE_CXX_COMPILER_TARGET i386-unknown-none)
set(CMAKE_ASM_COMPILER_TARGET i386-unknown-none)
set(CMAKE_LINKER ld.lld)

# Freestanding: the compiler's own <stdint.h> and <stddef.h>, our few C++
# headers (common/dos/include), no system or C++ library headers. Nothing
# throws, nothing asks for its type, there are no threads to guard statics
# against and no unwinder to read tables. No stack protector: it would call
# the C library.
set(CMAKE_CXX_FLAGS_INIT "-m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti -fno-pic \
-fno-threadsafe-statics -fno-asynchronous-unwind-tables -fno-stack-protector -fomit-frame-pointer -freg-struct-return \
-ffunction-sections -fdata-sections \
-nostdinc++ -nostdlibinc -isystem ${CMAKE_CURRENT_LIST_DIR}/../../common/dos/include")
set(CMAKE_ASM_FLAGS_INIT "-m16 -march=i386")

# ld.lld directly, with no driver to add start files or libraries; the
# layout and the start-up come from common/dos (add_dos_program). Unused
# functions are dropped, and any section that the layout does not place is
# an error rather than a stray in the image.
set(CMAKE_CXX_LINK_EXECUTABLE "<CMAKE_LINKER> <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m elf_i386 --oformat=binary -static --gc-sections --orphan-handling=error")

# The compiler checks build libraries: there is nothing to link a test
# program against.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
