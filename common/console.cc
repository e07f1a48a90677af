// Rendering of the messages into one buffer for standard output.
#include "common/console.h"

#include <cstddef>

namespace console {

namespace {

char Buffer[4096];
std::size_t Used = 0;
bool Failed = false;
// Asked once, at the first message: a person reads a terminal as it comes.
enum class Reader : std::uint8_t { kUnknown, kPerson, kProgram };
Reader Destination = Reader::kUnknown;

// While RenderArgs runs, the caller's buffer instead; bytes past its end
// are counted only.
char* RenderBuffer = nullptr;
std::size_t RenderCapacity = 0;
std::size_t RenderUsed = 0;

void Put(char byte) {
  if (RenderBuffer != nullptr) {
    if (RenderUsed < RenderCapacity) RenderBuffer[RenderUsed] = byte;
    ++RenderUsed;
    return;
  }
  if (Used == sizeof Buffer) Flush();
  Buffer[Used++] = byte;
}

// Every newline of the rendered text, the user's included, as the system
// writes one, as a DOS program's text-mode output did.
void PutText(char byte) {
  if (byte != '\n') {
    Put(byte);
    return;
  }
  for (const char* newline = kSysNewline; *newline != '\0'; ++newline) Put(*newline);
}

void PutBytes(const char* bytes) {
  for (; *bytes != '\0'; ++bytes) PutText(*bytes);
}

// A name as the system gave it: bytes are printed as they are; UTF-16 in
// code page 866, with one '?' for each character it lacks (a surrogate pair
// being one character).
template <class Char>
void PutName(const Char* name) {
  if constexpr (sizeof(Char) == 1) {
    PutBytes(name);
  } else {
    for (; *name != Char{0}; ++name) {
      const auto unit = static_cast<char32_t>(*name);
      if (unit >= 0xD800 && unit <= 0xDBFF && name[1] >= 0xDC00 && name[1] <= 0xDFFF) ++name;
      const int byte = cp866::FromUnicode(unit);  // never a byte for a surrogate
      PutText(byte < 0 ? '?' : static_cast<char>(byte));
    }
  }
}

void PutWord(std::uint16_t word) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) Put(kDigits[(word >> shift) & 0xF]);
}

void PutArg(const Arg& arg) {
  switch (arg.kind) {
    case Arg::Kind::kIniText:
      PutBytes(arg.ini.bytes);
      break;
    case Arg::Kind::kName:
      PutName(arg.name);
      break;
    case Arg::Kind::kWord:
      PutWord(arg.word);
      break;
  }
}

bool StartsWith(const char* text, const char* prefix) {
  for (; *prefix != '\0'; ++text, ++prefix) {
    if (*text != *prefix) return false;
  }
  return true;
}

void AskReader() {
  if (Destination == Reader::kUnknown) Destination = SysConsoleIsTerminal() ? Reader::kPerson : Reader::kProgram;
}

void PutMessage(const messages::Message& message, const Arg* args, int count) {
  if (message.fresh_line) PutText('\n');
  int next = 0;
  for (const char* format = message.format; *format != '\0'; ++format) {
    if (StartsWith(format, "%s") || StartsWith(format, "%4.4X")) {
      if (next < count) PutArg(args[next++]);
      format += format[1] == 's' ? 1 : 4;
    } else {
      PutText(*format);
    }
  }
}

}  // namespace

void PrintArgs(const messages::Message& message, const Arg* args, int count) {
  AskReader();
  PutMessage(message, args, count);
  if (Destination == Reader::kPerson) Flush();
}

// Rendered for the reader that Print would write for. Finish adds nothing
// to the last message.
std::size_t RenderArgs(char* buffer, std::size_t capacity, const messages::Message& message, const Arg* args,
                       int count) {
  AskReader();
  RenderBuffer = buffer;
  RenderCapacity = capacity;
  RenderUsed = 0;
  PutMessage(message, args, count);
  RenderBuffer = nullptr;
  return RenderUsed;
}

bool Flush() {
  if (Used > 0 && !SysConsoleWrite(Buffer, Used)) Failed = true;
  Used = 0;
  return !Failed;
}

void Finish() { Flush(); }

}  // namespace console
