// The command line of a DOS program as argc and argv, and the call of main
// for start.S. DOS gives only the tail after the program's name, in the
// PSP: words are split at blanks and tabs, with no quoting, as DOS programs
// have always read it.
#include <cstdint>

#include "common/cp866.h"

// A freestanding program's main is an ordinary C++ function.
int main(int argc, char* argv[]);

namespace {

// PSP offset 80h: the tail's length, then up to 127 bytes ended by a CR.
constexpr std::uintptr_t kTailOffset = 0x80;
constexpr int kTailSize = 127;
// The program's name, then words of at least one byte with a blank between.
constexpr int kMaxArguments = 1 + (kTailSize + 1) / 2;

// The tail's words, each ended by a NUL. Copied out of the PSP, where DOS
// keeps its default transfer area and may overwrite the tail.
char words[kTailSize + 1];
// The name is not in the program's segment (DOS keeps it after the
// environment), and the tools do not use it.
char programName[] = "";
char* arguments[kMaxArguments + 1];

bool Blank(char c) { return c == ' ' || c == '\t'; }

// Fills `arguments`, ended by a null pointer, and returns their count.
int SplitTail() {
  // The PSP is at offset 0 of the program's segment.
  const auto* tail = reinterpret_cast<const volatile std::uint8_t*>(kTailOffset);
  int length = tail[0] < kTailSize ? tail[0] : kTailSize;
  for (int i = 0; i < length; ++i) {
    words[i] = static_cast<char>(tail[1 + i]);
    if (words[i] == '\r') length = i;
  }
  words[length] = '\0';
  int argc = 0;
  arguments[argc++] = programName;
  for (int i = 0; i < length;) {
    if (Blank(words[i])) {
      words[i++] = '\0';
      continue;
    }
    arguments[argc++] = &words[i];
    while (i < length && !Blank(words[i])) ++i;
  }
  arguments[argc] = nullptr;
  return argc;
}

}  // namespace

// What start.S prints, with int 21h function 09h (up to the '$'), before it
// ends with status 1 on a CPU older than the 386: the compiler's code page
// 866 bytes, as that path runs 8086 code alone.
extern "C" const auto kDosCpuTooOld = cp866::Text{u8"Нужен процессор 80386 или новее\r\n$"};

// main's status, with which start.S ends the program.
extern "C" int DosMain() { return main(SplitTail(), arguments); }
