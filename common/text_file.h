// A DOS text file read line by line, the same on every system: every
// carriage return is dropped, wherever it stands, and a 0x1A character
// ends the file. Lines keep their newline; one longer than the limit comes
// in pieces.
//
// Today's editors and shells write such files in other forms too, told by
// their first bytes: a UTF-8 byte order mark is skipped (it is no part of the
// first line), and UTF-16 with its mark, in either byte order, is
// transcoded to UTF-8 as it is read. A mark anywhere else is text.
#pragma once

#include <cstdint>

#include "common/cp1251.h"
#include "common/file.h"
#include "common/text.h"
#include "common/utf8.h"

// The bytes a read of a file took so far: how many, and what they hash to
// (64-bit FNV-1a, where the system hashes them: kSysHashesText). Two reads
// of one file that took the same bytes have the same digest; a file edited
// between them has another one, but for a chance of about one in 2^64.
struct ByteDigest {
  std::uint64_t length = 0;
  std::uint64_t hash = 0xCBF29CE484222325;  // FNV-1a's offset basis

  void Add(std::uint8_t byte) {
    if constexpr (kSysHashesText) hash = (hash ^ byte) * 0x100000001B3;  // FNV's 64-bit prime
    ++length;
  }
  bool operator==(const ByteDigest&) const = default;
};

struct TextFile {
  enum class Form : std::uint8_t { kUnknown, kBytes, kUtf8Marked, kUtf16Le, kUtf16Be };

  File* file = nullptr;
  Form form = Form::kUnknown;  // found at the first read
  bool at_end = false;         // the end, or a 0x1A character, was read
  bool in_line = false;        // the last ReadLine stopped at its limit, inside a line
  // The first bytes, read to find the form, are handed out before the rest.
  std::uint8_t ahead[3]{};
  int ahead_count = 0;
  int ahead_next = 0;
  // A character's UTF-8 bytes that did not fit into the last piece.
  char queue[4]{};
  int queue_count = 0;
  int queue_next = 0;
  // A UTF-16 unit read after a high surrogate that was not its low half.
  int kept_unit = -1;
  utf8::Validator utf8;     // over every byte handed out, until...
  cp1251::Detector cp1251;  // the same
  bool encoding_known = false;  // ...the encoding is known (KnowEncoding)
  TextEncoding known_encoding = TextEncoding::kCp866;
  // Over every byte taken from the file, and as it stood after the first
  // `mark` of them (MarkDigestAt).
  ByteDigest digest;
  std::uint64_t mark = 0;
  ByteDigest at_mark;
  // The text handed out so far, in bytes; where the last ReadLine began in
  // it, and that line's length and marks (see LineHoldsNul, LineLooksMixed).
  std::uint64_t offset = 0;
  std::uint64_t line_start = 0;
  int line_length = 0;
  bool line_nul = false;
  bool line_mixed = false;
  bool mixed_pending = false;  // a mark for the line being read
};

enum class LineRead { kLine, kEnd, kReadError };

// Opens the file for reading (OpenInput).
bool OpenText(TextFile& text, const FileName& name);

// Reads at most `limit` - 1 bytes, up to and including the newline, into
// `line`, NUL-terminated. kEnd leaves `line` empty; after kReadError its
// contents mean nothing.
LineRead ReadLine(TextFile& text, char* line, int limit);

// Reads the rest of the line that the last ReadLine stopped inside, up to
// and including its newline, and drops it. `text_left` tells whether it
// held more than the newline. Does nothing after a whole line.
LineRead SkipRestOfLine(TextFile& text, bool& text_left);

// Where the line last read begins in the text: the same line of one file
// begins at the same place in every read of it.
std::uint64_t LineStart(const TextFile& text);

// The line last read, NUL bytes included: `line_length` bytes.
int LineLength(const TextFile& text);

// Whether the line last read holds a NUL byte, which cuts it short as a C
// string.
bool LineHoldsNul(const TextFile& text);

// Whether the line last read holds what a writer in another encoding put
// into the file: a NUL byte in 8-bit text (UTF-16 appended to it), or in
// UTF-16 a CR LF of 8-bit text read as one code unit, or a last odd byte
// (8-bit text appended to it).
bool LineLooksMixed(const TextFile& text);

// The text's encoding as far as it was read; for the whole file once a read
// reached its end (the result stays until the file is opened again). UTF-8
// when the file is marked as UTF-8 or UTF-16, or when its bytes are valid
// UTF-8 throughout and hold at least one character beyond ASCII; then code
// page 1251 when its bytes pass cp1251::Detector; otherwise code page 866.
// Code page 866 Cyrillic is seldom valid UTF-8 (a few short lower-case
// words are, almost no text of several words) and almost never passes for
// 1251, which in turn is almost never valid UTF-8.
TextEncoding EncodingOf(const TextFile& text);

// Tells a file opened again (OpenText) the encoding an earlier read found,
// which EncodingOf then gives: its bytes are no longer looked at for it.
void KnowEncoding(TextFile& text, TextEncoding encoding);

// What the reads since OpenText took from the file. A read that reached the
// end (or a 0x1A character) took the same bytes from the same file.
ByteDigest DigestOf(const TextFile& text);

// Keeps the digest of the file's first `length` bytes, which
// DigestAtMark gives: called after OpenText, before the first read. Its
// length falls short of `length` when the reads ended before.
void MarkDigestAt(TextFile& text, std::uint64_t length);
ByteDigest DigestAtMark(const TextFile& text);

void CloseText(TextFile& text);
