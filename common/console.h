// Standard output, written the same way by both tools on every system: a
// message that a tool gives, with its arguments, each of a kind that says
// where its text came from, rendered here for what the back end writes to.
// A file or a pipe gets code page 866 bytes, newlines as the system writes
// them; a terminal gets text in the character set it shows (see
// SysTerminalCharset). Output is buffered and goes out when the buffer
// fills, at Flush, and after every message when a person reads it on a
// terminal.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/system.h"
#include "common/text.h"

namespace console {

// A message: a format in code page 866 bytes, in which %s takes the next
// text or name and %4.4X the next word in four upper-case hexadecimal
// digits, and every newline is written as the system writes it. Some begin
// with a newline of their own, so that they start on a fresh line after
// whatever came before.
struct Message {
  const char* format;
  bool fresh_line = false;
};

// One argument of a message.
struct Arg {
  enum class Kind : std::uint8_t { kEncodedText, kName, kWord };
  Kind kind;
  EncodedText text{nullptr, TextEncoding::kCp866};
  const SysChar* name = nullptr;
  std::uint16_t word = 0;

  // A line or name read from a text file, or the file's own name, in the
  // file's encoding.
  Arg(const EncodedText& given) : kind(Kind::kEncodedText), text(given) {}
  // A name as the system gave it (a command-line argument).
  Arg(const SysChar* given) : kind(Kind::kName), name(given) {}
  // A number, for %4.4X.
  Arg(std::uint16_t value) : kind(Kind::kWord), word(value) {}
};

void PrintArgs(const Message& message, const Arg* args, int count);

template <class... Args>
void Print(const Message& message, const Args&... args) {
  const Arg list[] = {Arg(args)..., Arg(std::uint16_t{0})};  // never empty
  PrintArgs(message, list, static_cast<int>(sizeof...(args)));
}

// The bytes that Print(message, args...) followed by Finish would write as
// the only output, put into `buffer` instead, for a message that must be
// written where the console cannot be used (a signal handler). Returns their
// count; when that exceeds `capacity`, only the first `capacity` bytes were
// stored. A console that takes UTF-16 has no such bytes: the count is then
// larger than any buffer.
std::size_t RenderArgs(char* buffer, std::size_t capacity, const Message& message, const Arg* args, int count);

template <class... Args>
std::size_t Render(char* buffer, std::size_t capacity, const Message& message, const Args&... args) {
  const Arg list[] = {Arg(args)..., Arg(std::uint16_t{0})};
  return RenderArgs(buffer, capacity, message, list, static_cast<int>(sizeof...(args)));
}

// Writes what is buffered. False when anything written so far failed.
bool Flush();

// Before the process ends (common/entry.cc calls it): writes
// what is buffered, after a newline where a Unix shell's prompt would
// otherwise follow the output on a terminal.
void Finish();

}  // namespace console
