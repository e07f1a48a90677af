// A file name for a system that takes names as bytes, used as written
// (POSIX, DOS): nothing is copied, a line of a text file and an argument are
// handed to the system as their bytes. The back end's sys_types.h makes it
// its SysName.
#pragma once

#include "common/text.h"

class ByteName {
 public:
  explicit ByteName(const EncodedText& text) : name_(text.bytes) {}
  explicit ByteName(const char* given) : name_(given) {}
  const char* c_str() const { return name_; }
  // Bytes are always a name of their own.
  bool decoded() const { return true; }

 private:
  const char* name_;
};
