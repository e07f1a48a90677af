// Standard output, written the same way by both tools on every system: a
// message from common/messages.h with its arguments, each of a kind that
// says where its text came from, rendered here for what the back end writes
// to. A file or a pipe gets code page 866 bytes, newlines as the system
// writes them; a terminal gets text in the character set it shows (see
// SysTerminalCharset). Output is buffered and goes out when the buffer
// fills, at Flush, and after every message when a person reads it on a
// terminal.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/messages.h"
#include "common/system.h"
#include "common/text.h"

namespace console {

// One argument of a message.
struct Arg {
  enum class Kind : std::uint8_t { kIniText, kName, kWord };
  Kind kind;
  IniText ini{nullptr, IniEncoding::kCp866};
  const SysChar* name = nullptr;
  std::uint16_t word = 0;

  // A line or name of romweld.ini, or the configuration's own name.
  Arg(const IniText& text) : kind(Kind::kIniText), ini(text) {}
  // A name as the system gave it (a command-line argument).
  Arg(const SysChar* given) : kind(Kind::kName), name(given) {}
  // A number, for %4.4X.
  Arg(std::uint16_t value) : kind(Kind::kWord), word(value) {}
};

void PrintArgs(const messages::Message& message, const Arg* args, int count);

template <class... Args>
void Print(const messages::Message& message, const Args&... args) {
  const Arg list[] = {Arg(args)..., Arg(std::uint16_t{0})};  // never empty
  PrintArgs(message, list, static_cast<int>(sizeof...(args)));
}

// The bytes that Print(message, args...) followed by Finish would write as
// the only output, put into `buffer` instead, for a message that must be
// written where the console cannot be used (a signal handler). Returns their
// count; when that exceeds `capacity`, only the first `capacity` bytes were
// stored. A console that takes UTF-16 has no such bytes: the count is then
// larger than any buffer.
std::size_t RenderArgs(char* buffer, std::size_t capacity, const messages::Message& message, const Arg* args,
                       int count);

template <class... Args>
std::size_t Render(char* buffer, std::size_t capacity, const messages::Message& message, const Args&... args) {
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
