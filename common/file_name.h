// A file's name as the tools hand it to the file code: a line or name of
// romweld.ini, or an argument as the system gave it, made into the name the
// back end takes (a NUL-terminated string of SysChar).
#pragma once

#include <cstdint>

#include "common/system.h"
#include "common/text.h"

// For a system that takes names in UTF-16 (Windows): a line of romweld.ini
// decoded here, in the file's encoding (every line is shorter than the
// buffer), or an argument as the system gave it.
template <class Char>
class BasicFileName {
 public:
  explicit BasicFileName(const EncodedText& text) : name_(own_) {
    switch (text.encoding) {
      case TextEncoding::kUtf8: {
        utf8::ToUtf16(text.bytes, own_);
        utf8::Validator check;
        for (const char* next = text.bytes; *next != '\0'; ++next) check.Add(static_cast<std::uint8_t>(*next));
        decoded_ = check.Complete();
        break;
      }
      case TextEncoding::kCp1251:
        cp1251::ToUtf16(text.bytes, own_);
        break;
      case TextEncoding::kCp866:
        cp866::ToUtf16(text.bytes, own_);
        break;
    }
  }
  explicit BasicFileName(const Char* given) : name_(given) {}
  BasicFileName(const BasicFileName&) = delete;
  BasicFileName& operator=(const BasicFileName&) = delete;
  const Char* c_str() const { return name_; }
  // False for a name whose bytes the file's encoding cannot spell: it would
  // open a name with U+FFFD in it.
  bool decoded() const { return decoded_; }

 private:
  Char own_[256]{};
  const Char* name_;
  bool decoded_ = true;
};

// For a system that takes names as bytes (POSIX, DOS): the bytes as
// written, nothing copied. DOS reads them in its own code page, so the UTF-8
// rule of Windows does not apply.
template <>
class BasicFileName<char> {
 public:
  explicit BasicFileName(const EncodedText& text) : name_(text.bytes) {}
  explicit BasicFileName(const char* given) : name_(given) {}
  const char* c_str() const { return name_; }
  // Bytes are always a name of their own.
  bool decoded() const { return true; }

 private:
  const char* name_;
};

using FileName = BasicFileName<SysChar>;
