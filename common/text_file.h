// A DOS text file read line by line, the same on every system: every
// carriage return (0x0D) is dropped, wherever it stands, and a 0x1A byte
// ends the file. Lines keep their newline; one longer than the limit comes
// in pieces.
#pragma once

#include "common/file.h"

struct TextFile {
  File* file = nullptr;
  bool at_end = false;  // the end, or a 0x1A byte, was read
};

enum class LineRead { kLine, kEnd, kReadError };

// Opens the file for reading (OpenInput).
bool OpenText(TextFile& text, const SysName& name);

// Reads at most `limit` - 1 characters, up to and including the newline,
// into `line`, NUL-terminated. kEnd leaves `line` empty; after kReadError
// its contents mean nothing.
LineRead ReadLine(TextFile& text, char* line, int limit);

void CloseText(TextFile& text);
