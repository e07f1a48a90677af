// Each call fills the registers that its DOS function takes and goes
// through DosInt21 (start.S), the one place that executes int 21h.
#include "common/dos/int21.h"

// The registers a DOS call takes and returns, as start.S lays them out.
struct DosRegisters {
  std::uint16_t ax, bx, cx, dx, si, di;
};

// Loads the registers, executes int 21h, stores the registers back and
// returns the carry flag, which DOS sets on failure.
extern "C" bool DosInt21(DosRegisters* registers);

namespace dos {
namespace {

// Offsets of the program's one segment: pointers and DOS's 16-bit
// registers address the same bytes.
std::uint16_t Offset(const void* pointer) {
  return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

// A call whose result is AX, or DOS's error code in AX. One copy for all
// of them: each call site then only fills the registers.
[[gnu::noinline]] Result Call(DosRegisters&& registers) {
  const bool failed = DosInt21(&registers);
  return {!failed, registers.ax};
}

}  // namespace

Result Open(const char* name, Access access) {
  // 3Dh: open an existing file; AL the access mode (bits 0-2) and sharing mode (4-6).
  return Call({.ax = static_cast<std::uint16_t>(0x3D00 | static_cast<std::uint8_t>(access)), .dx = Offset(name)});
}

Result Create(const char* name) {
  // 3Ch: create or truncate; CX the attributes, 0 a normal file.
  return Call({.ax = 0x3C00, .cx = 0, .dx = Offset(name)});
}

Result CreateNew(const char* name) {
  // 5Bh: create a new file; CX the attributes, 0 a normal file.
  return Call({.ax = 0x5B00, .cx = 0, .dx = Offset(name)});
}

Result Read(std::uint16_t handle, void* buffer, std::uint16_t size) {
  // 3Fh: read from a handle into DS:DX.
  return Call({.ax = 0x3F00, .bx = handle, .cx = size, .dx = Offset(buffer)});
}

Result Write(std::uint16_t handle, const void* buffer, std::uint16_t size) {
  if (size == 0) return {true, 0};
  // 40h: write to a handle from DS:DX.
  return Call({.ax = 0x4000, .bx = handle, .cx = size, .dx = Offset(buffer)});
}

Result Close(std::uint16_t handle) {
  // 3Eh: close a handle.
  return Call({.ax = 0x3E00, .bx = handle});
}

Result Seek(std::uint16_t handle, SeekFrom from, std::uint32_t& position) {
  // 42h: LSEEK; AL the origin, CX:DX the distance, the position back in DX:AX.
  DosRegisters registers{.ax = static_cast<std::uint16_t>(0x4200 | static_cast<std::uint8_t>(from)),
                         .bx = handle,
                         .cx = static_cast<std::uint16_t>(position >> 16),
                         .dx = static_cast<std::uint16_t>(position)};
  const bool failed = DosInt21(&registers);
  position = static_cast<std::uint32_t>(registers.dx) << 16 | registers.ax;
  return {!failed, registers.ax};
}

Result Rename(const char* from, const char* to) {
  // 56h: rename DS:DX to ES:DI (ES = DS).
  return Call({.ax = 0x5600, .dx = Offset(from), .di = Offset(to)});
}

Result Delete(const char* name) {
  // 41h: delete the file named by DS:DX.
  return Call({.ax = 0x4100, .dx = Offset(name)});
}

Result DeviceInformation(std::uint16_t handle) {
  // 4400h: IOCTL, get device information, returned in DX.
  DosRegisters registers{.ax = 0x4400, .bx = handle};
  const bool failed = DosInt21(&registers);
  return {!failed, failed ? registers.ax : registers.dx};
}

Result Attributes(const char* name) {
  // 4300h: get the attributes of the file named by DS:DX, returned in CX.
  DosRegisters registers{.ax = 0x4300, .dx = Offset(name)};
  const bool failed = DosInt21(&registers);
  return {!failed, failed ? registers.ax : registers.cx};
}

Result SetAttributes(const char* name, std::uint16_t attributes) {
  // 4301h: set the attributes of the file named by DS:DX to CX.
  return Call({.ax = 0x4301, .cx = attributes, .dx = Offset(name)});
}

Result TrueName(const char* name, char (&canonical)[kTrueNameSize]) {
  // 60h: TRUENAME, DS:SI the name, ES:DI a buffer of 128 bytes (ES = DS).
  return Call({.ax = 0x6000, .si = Offset(name), .di = Offset(canonical)});
}

Result SetVector(std::uint8_t number, void (*handler)()) {
  // 25h: set interrupt vector AL to DS:DX.
  return Call({.ax = static_cast<std::uint16_t>(0x2500 | number),
               .dx = static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(handler))});
}

void Exit(std::uint8_t status) {
  // 4Ch: terminate with the status in AL; DOS does not come back.
  DosRegisters registers{.ax = static_cast<std::uint16_t>(0x4C00 | status)};
  DosInt21(&registers);
  __builtin_unreachable();
}

}  // namespace dos
