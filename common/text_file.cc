#include "common/text_file.h"

#include "common/utf16.h"

namespace {

constexpr int kEnd = -1;
constexpr int kError = -2;
// What an odd last byte of UTF-16 text reads as: no 16-bit unit, since
// every one of them, U+FFFF included, is text.
constexpr int kOddLastByte = 0x10000;

// The file's next byte: 0..255, kEnd or kError.
int FileByte(TextFile& text) {
  const int c = ReadByte(text.file);
  if (c < 0) return ReadFailed(text.file) ? kError : kEnd;
  text.digest.Add(static_cast<std::uint8_t>(c));
  if (text.digest.length == text.mark) text.at_mark = text.digest;
  return c;
}

// The same, the bytes read ahead first.
int RawByte(TextFile& text) {
  if (text.ahead_next < text.ahead_count) return text.ahead[text.ahead_next++];
  return FileByte(text);
}

// Reads the first bytes and tells the form by its mark, which is dropped.
bool FindForm(TextFile& text) {
  while (text.ahead_count < 3) {
    const int c = FileByte(text);
    if (c == kError) return false;
    if (c == kEnd) break;
    text.ahead[text.ahead_count++] = static_cast<std::uint8_t>(c);
  }
  const auto starts = [&text](std::uint8_t a, std::uint8_t b) {
    return text.ahead_count >= 2 && text.ahead[0] == a && text.ahead[1] == b;
  };
  text.form = TextFile::Form::kBytes;
  if (starts(0xEF, 0xBB) && text.ahead_count == 3 && text.ahead[2] == 0xBF) {
    text.form = TextFile::Form::kUtf8Marked;
    text.ahead_next = 3;
  } else if (starts(0xFF, 0xFE)) {
    text.form = TextFile::Form::kUtf16Le;
    text.ahead_next = 2;
  } else if (starts(0xFE, 0xFF)) {
    text.form = TextFile::Form::kUtf16Be;
    text.ahead_next = 2;
  }
  return true;
}

// One UTF-16 code unit, or kOddLastByte for a last byte without its pair.
// Such a byte, and a unit made of a CR and a LF, are 8-bit text in the file.
int Utf16Unit(TextFile& text) {
  const int first = RawByte(text);
  if (first < 0) return first;
  const int second = RawByte(text);
  if (second == kError) return kError;
  if (second == kEnd || (first == 0x0D && second == 0x0A)) text.mixed_pending = true;
  if (second == kEnd) return kOddLastByte;
  return text.form == TextFile::Form::kUtf16Le ? first | second << 8 : first << 8 | second;
}

// The next character of UTF-16 text: a surrogate pair is one, an unpaired
// surrogate is U+FFFD. A unit looked at after a high surrogate and found
// not to be a low one is kept for the next call. Kept out of line: 8-bit
// text, the common case, then reads with a few instructions a byte.
[[gnu::noinline]] int Utf16Character(TextFile& text) {
  int unit = text.kept_unit;
  text.kept_unit = kEnd;
  if (unit == kEnd) unit = Utf16Unit(text);
  if (unit < 0) return unit;
  const auto first = static_cast<char32_t>(unit);
  if (unit == kOddLastByte || utf16::IsLowSurrogate(first)) return utf8::kReplacement;
  if (!utf16::IsHighSurrogate(first)) return unit;
  const int low = Utf16Unit(text);
  if (low == kError) return kError;
  if (low >= 0 && utf16::IsLowSurrogate(static_cast<char32_t>(low))) {
    return static_cast<int>(utf16::Join(first, static_cast<char32_t>(low)));
  }
  text.kept_unit = low;
  return utf8::kReplacement;
}

// The next character, before the text-mode translation: a byte, or in
// UTF-16 a code point; kEnd or kError.
int Character(TextFile& text) {
  const bool utf16 = text.form == TextFile::Form::kUtf16Le || text.form == TextFile::Form::kUtf16Be;
  return utf16 ? Utf16Character(text) : RawByte(text);
}

// The next byte of the text as the lines hold it: CR dropped, 0x1A taken
// as the end, UTF-16 as UTF-8. kEnd or kError. Inline in the line readers:
// it runs for every byte of every pass.
[[gnu::always_inline]] inline int TextByte(TextFile& text) {
  if (text.queue_next < text.queue_count) return static_cast<unsigned char>(text.queue[text.queue_next++]);
  for (;;) {
    if (text.at_end) return kEnd;
    const int c = Character(text);
    if (c == kError) return kError;
    if (c == kEnd || c == 0x1A) {
      text.at_end = true;
      return kEnd;
    }
    if (c == 0x0D) continue;
    if (text.form == TextFile::Form::kBytes || text.form == TextFile::Form::kUtf8Marked) {
      return c;
    }
    text.queue_count = static_cast<int>(utf8::Encode(static_cast<char32_t>(c), text.queue));
    text.queue_next = 1;
    return static_cast<unsigned char>(text.queue[0]);
  }
}

// Counts a byte of the text as handed out, and shows it to the encoding
// checks.
void Take(TextFile& text, int byte) {
  if (!text.encoding_known) {
    text.utf8.Add(static_cast<std::uint8_t>(byte));
    text.cp1251.Add(static_cast<std::uint8_t>(byte));
  }
  ++text.offset;
}

}  // namespace

bool OpenText(TextFile& text, const FileName& name) {
  text = TextFile{};
  text.file = OpenInput(name);
  return text.file != nullptr;
}

LineRead ReadLine(TextFile& text, char* line, int limit) {
  if (text.form == TextFile::Form::kUnknown && !FindForm(text)) return LineRead::kReadError;
  text.line_start = text.offset;
  text.line_nul = false;
  text.mixed_pending = false;
  int length = 0;
  while (length < limit - 1) {
    const int c = TextByte(text);
    if (c == kError) return LineRead::kReadError;
    if (c == kEnd) break;
    Take(text, c);
    text.line_nul = text.line_nul || c == 0;
    line[length++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  line[length] = '\0';
  text.line_length = length;
  text.line_mixed = text.mixed_pending || (text.line_nul && text.form != TextFile::Form::kUtf16Le &&
                                           text.form != TextFile::Form::kUtf16Be);
  text.in_line = length == limit - 1 && line[length - 1] != '\n';
  return length == 0 ? LineRead::kEnd : LineRead::kLine;
}

LineRead SkipRestOfLine(TextFile& text, bool& text_left) {
  text_left = false;
  while (text.in_line) {
    const int c = TextByte(text);
    if (c == kError) return LineRead::kReadError;
    if (c == kEnd) break;
    Take(text, c);
    if (c == '\n') break;
    text_left = true;
  }
  text.in_line = false;
  return LineRead::kLine;
}

void KnowEncoding(TextFile& text, TextEncoding encoding) {
  text.encoding_known = true;
  text.known_encoding = encoding;
}

TextEncoding EncodingOf(const TextFile& text) {
  if (text.encoding_known) return text.known_encoding;
  if (text.form != TextFile::Form::kBytes && text.form != TextFile::Form::kUnknown) return TextEncoding::kUtf8;
  if (text.utf8.Complete() && text.utf8.Multibyte()) return TextEncoding::kUtf8;
  return text.cp1251.Likely() ? TextEncoding::kCp1251 : TextEncoding::kCp866;
}

std::uint64_t LineStart(const TextFile& text) { return text.line_start; }

int LineLength(const TextFile& text) { return text.line_length; }

bool LineHoldsNul(const TextFile& text) { return text.line_nul; }

bool LineLooksMixed(const TextFile& text) { return text.line_mixed; }

ByteDigest DigestOf(const TextFile& text) { return text.digest; }

void MarkDigestAt(TextFile& text, std::uint64_t length) {
  text.mark = length;
  text.at_mark = text.digest;
}

ByteDigest DigestAtMark(const TextFile& text) { return text.at_mark; }

void CloseText(TextFile& text) {
  Close(text.file);
  text.file = nullptr;
}
