// doscalls: the layer's file calls as DOS answers them, for the host's
// doscalls_test. For each argument NAME one line, ended by CR LF:
//
//   NAME TRUENAME RW R     TRUENAME the canonical name or E and DOS's error
//                          code; RW and R the outcome of opening NAME for
//                          reading and writing and for reading: F a file,
//                          D a character device, or E and the error code
//   +NAME C                NAME created and its own bytes written to it;
//                          E and the error code when that failed
//   =NAME C                the same through the back end, as the image NAME
//                          (SysCreateOutput, SysCommitOutput); E when that
//                          failed
//   ^NAME C                NAME given the read-only attribute; E and the
//                          error code when that failed
//   !NAME                  that image begun and its own bytes written, then
//                          Ctrl+C raised (int 23h): the program ends there,
//                          with the back end's status for it
//
// The status is otherwise 0.
#include <cstdint>
#include <cstring>

#include "common/dos/int21.h"
#include "common/system.h"

namespace {

void Print(const char* text) { dos::Write(dos::kStandardOutput, text, static_cast<std::uint16_t>(std::strlen(text))); }

void PrintError(std::uint16_t code) {
  char text[] = " E00";
  text[2] = static_cast<char>('0' + code / 10 % 10);
  text[3] = static_cast<char>('0' + code % 10);
  Print(text);
}

void PrintOpen(const char* name, dos::Access access) {
  const dos::Result opened = dos::Open(name, access);
  if (!opened.ok) return PrintError(opened.value);
  const dos::Result information = dos::DeviceInformation(opened.value);
  if (!information.ok) {
    PrintError(information.value);
  } else {
    Print(dos::IsCharacterDevice(information.value) ? " D" : " F");
  }
  dos::Close(opened.value);
}

void PrintCreate(const char* name) {
  const dos::Result created = dos::Create(name);
  if (!created.ok) return PrintError(created.value);
  const auto size = static_cast<std::uint16_t>(std::strlen(name));
  const dos::Result written = dos::Write(created.value, name, size);
  const dos::Result closed = dos::Close(created.value);
  if (!written.ok || written.value != size) return PrintError(written.ok ? 0 : written.value);
  if (!closed.ok) return PrintError(closed.value);
  Print(" C");
}

// Through the back end; `interrupt` raises Ctrl+C as DOS would from within
// a call, once the image holds its bytes.
void PrintImage(const char* name, bool interrupt) {
  SysFile file;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(name);
  if (SysCreateOutput(name, file) != Opening::kOpened || !SysWrite(file, bytes, std::strlen(name))) return Print(" E");
  if (interrupt) asm volatile("int $0x23");
  Print(SysCommitOutput(file) ? " C" : " E");
}

}  // namespace

int main(int argc, char* argv[]) {
  for (int i = 1; i < argc; ++i) {
    const char* name = argv[i];
    Print(name);
    if (name[0] == '+') {
      PrintCreate(name + 1);
    } else if (name[0] == '^') {
      const dos::Result set = dos::SetAttributes(name + 1, 0x01);
      if (set.ok) {
        Print(" C");
      } else {
        PrintError(set.value);
      }
    } else if (name[0] == '=' || name[0] == '!') {
      PrintImage(name + 1, name[0] == '!');
    } else {
      char canonical[dos::kTrueNameSize];
      const dos::Result trueName = dos::TrueName(name, canonical);
      if (trueName.ok) {
        Print(" ");
        Print(canonical);
      } else {
        PrintError(trueName.value);
      }
      PrintOpen(name, dos::Access::kReadWrite);
      PrintOpen(name, dos::Access::kRead);
    }
    Print("\r\n");
  }
  return 0;
}
