#include "common/console.h"

#include <cstddef>

#include "common/utf16.h"
#include "common/utf8.h"

namespace console {

namespace {

// What standard output is, asked once, at the first message.
enum class Target : std::uint8_t {
  kUnknown,
  kProgram,         // a file or a pipe: the code page 866 bytes
  kCp866Terminal,   // a terminal that shows those bytes as they are
  kUtf8Terminal,    // the tools' texts in UTF-8, the user's bytes as they are
  kUtf16Terminal,   // every text decoded, through SysTerminalWriteUtf16
};
Target Destination = Target::kUnknown;

// Output waiting to be written: bytes, or UTF-16 code units for a
// kUtf16Terminal; `Used` counts whichever is in use.
char Bytes[kConsoleBufferBytes];
char16_t Units[kConsoleBufferUnits];
std::size_t Used = 0;
bool Failed = false;
// The last byte or code unit put out, 0 before the first.
char32_t Last = 0;

// While RenderArgs runs: the caller's buffer, which takes the bytes instead;
// bytes past its end are counted only.
char* RenderBuffer = nullptr;
std::size_t RenderCapacity = 0;
std::size_t RenderUsed = 0;

Target TargetOfStandardOutput() {
  if (!SysConsoleIsTerminal()) return Target::kProgram;
  switch (SysTerminalCharset()) {
    case TerminalCharset::kUtf8:
      return Target::kUtf8Terminal;
    case TerminalCharset::kUtf16:
      return Target::kUtf16Terminal;
    case TerminalCharset::kCp866:
      break;
  }
  return Target::kCp866Terminal;
}

bool TakesBytesAsTheyAre() { return Destination == Target::kProgram || Destination == Target::kCp866Terminal; }

void PutByte(char byte) {
  Last = static_cast<unsigned char>(byte);
  if (RenderBuffer != nullptr) {
    if (RenderUsed < RenderCapacity) RenderBuffer[RenderUsed] = byte;
    ++RenderUsed;
    return;
  }
  if (Used == sizeof Bytes) Flush();
  Bytes[Used++] = byte;
}

void PutUnit(char16_t unit) {
  if (Used == kConsoleBufferUnits) Flush();
  Units[Used++] = unit;
  Last = unit;
}

// A newline as the system writes one, as a DOS program's text-mode output
// did: every newline of the rendered text, the user's included.
void PutNewline() {
  for (const char* newline = kSysNewline; *newline != '\0'; ++newline) {
    if (Destination == Target::kUtf16Terminal) {
      PutUnit(static_cast<char16_t>(*newline));
    } else {
      PutByte(*newline);
    }
  }
}

// A byte for a target that takes bytes as they are.
void PutRawText(char byte) {
  if (byte == '\n') {
    PutNewline();
  } else {
    PutByte(byte);
  }
}

// A character for a terminal that takes UTF-8 or UTF-16. Its bytes or
// units go out together: a terminal gets no character in halves. A lone
// surrogate (from a Windows name) is passed on as the unit it is.
void PutCharacter(char32_t character) {
  if (character == '\n') {
    PutNewline();
  } else if (Destination == Target::kUtf16Terminal) {
    if (character >= 0x10000) {
      if (Used + 2 > kConsoleBufferUnits) Flush();
      const utf16::SurrogatePair pair = utf16::Split(character);
      PutUnit(pair.high);
      PutUnit(pair.low);
    } else {
      PutUnit(static_cast<char16_t>(character));
    }
  } else {
    char bytes[4];
    const std::size_t count = utf8::Encode(character, bytes);
    if (RenderBuffer == nullptr && Used + count > sizeof Bytes) Flush();
    for (std::size_t i = 0; i < count; ++i) PutByte(bytes[i]);
  }
}

// A byte of the tools' own texts, which are code page 866: for a terminal
// that takes Unicode, the table's character for it.
void PutOwn(char byte) {
  if (TakesBytesAsTheyAre()) {
    PutRawText(byte);
  } else {
    PutCharacter(cp866::ToUnicode(static_cast<unsigned char>(byte)));
  }
}

// The user's bytes (a line or name read from a file, a POSIX argument) go
// to every target that takes bytes as they are, a UTF-8 terminal too: they
// are the name as the system takes it. A UTF-16 console gets them decoded
// as they are for opening, by the encoding they are in.
void PutUserBytes(const char* bytes, TextEncoding encoding) {
  if (Destination != Target::kUtf16Terminal) {
    for (; *bytes != '\0'; ++bytes) PutRawText(*bytes);
    return;
  }
  while (*bytes != '\0') PutCharacter(NextCharacter(bytes, encoding));
}

// A name as the system gave it: bytes, or UTF-16 (Windows). UTF-16 goes
// to a console as it is, and anywhere else in code page 866, with one '?'
// for each character the code page lacks (a surrogate pair being one
// character).
template <class Char>
void PutName(const Char* name) {
  if constexpr (sizeof(Char) == 1) {
    PutUserBytes(name, TextEncoding::kCp866);
  } else {
    for (; *name != Char{0}; ++name) {
      auto character = static_cast<char32_t>(*name);
      if (utf16::IsHighSurrogate(character) && utf16::IsLowSurrogate(static_cast<char32_t>(name[1]))) {
        ++name;
        character = utf16::Join(character, static_cast<char32_t>(*name));
      }
      if (Destination == Target::kUtf16Terminal) {
        PutCharacter(character);
      } else {
        const int byte = cp866::FromUnicode(character);  // never a byte for a surrogate
        PutOwn(byte < 0 ? '?' : static_cast<char>(byte));
      }
    }
  }
}

void PutWord(std::uint16_t word) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) PutOwn(kDigits[(word >> shift) & 0xF]);
}

void PutArg(const Arg& arg) {
  switch (arg.kind) {
    case Arg::Kind::kEncodedText:
      PutUserBytes(arg.text.bytes, arg.text.encoding);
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

void AskTarget() {
  if (Destination == Target::kUnknown) Destination = TargetOfStandardOutput();
}

void PutMessage(const Message& message, const Arg* args, int count) {
  if (message.fresh_line) PutOwn('\n');
  int next = 0;
  for (const char* format = message.format; *format != '\0'; ++format) {
    if (StartsWith(format, "%s") || StartsWith(format, "%4.4X")) {
      if (next < count) PutArg(args[next++]);
      format += format[1] == 's' ? 1 : 4;
    } else {
      PutOwn(*format);
    }
  }
}

// Whether Finish puts a newline after what was last put out.
bool FreshLineAtTheEnd() {
  const bool terminal = Destination != Target::kUnknown && Destination != Target::kProgram;
  return kSysPromptNeedsFreshLine && terminal && Last != 0 && Last != '\n';
}

}  // namespace

void PrintArgs(const Message& message, const Arg* args, int count) {
  AskTarget();
  PutMessage(message, args, count);
  // A person reads a terminal as it comes.
  if (Destination != Target::kProgram) Flush();
}

std::size_t RenderArgs(char* buffer, std::size_t capacity, const Message& message, const Arg* args, int count) {
  AskTarget();
  if (Destination == Target::kUtf16Terminal) return static_cast<std::size_t>(-1);
  const char32_t last = Last;
  RenderBuffer = buffer;
  RenderCapacity = capacity;
  RenderUsed = 0;
  Last = 0;
  PutMessage(message, args, count);
  if (FreshLineAtTheEnd()) PutNewline();
  RenderBuffer = nullptr;
  Last = last;
  return RenderUsed;
}

bool Flush() {
  if (Used > 0) {
    const bool written = Destination == Target::kUtf16Terminal ? SysTerminalWriteUtf16(Units, Used)
                                                               : SysConsoleWrite(Bytes, Used);
    if (!written) Failed = true;
  }
  Used = 0;
  return !Failed;
}

void Finish() {
  if (FreshLineAtTheEnd()) PutNewline();
  Flush();
}

}  // namespace console
