// The C library's string and memory functions that the tools call, and the
// three the compiler emits calls to for copies and fills of its own. Plain
// loops: -ffreestanding keeps the compiler from turning them back into calls
// of themselves. Bytes compare as unsigned char, as the C standard says.
#include <cstring>

extern "C" {

std::size_t strlen(const char* s) {
  std::size_t n = 0;
  while (s[n] != '\0') ++n;
  return n;
}

int strcmp(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const auto x = static_cast<unsigned char>(*a);
    const auto y = static_cast<unsigned char>(*b);
    if (x != y || x == 0) return x - y;
  }
}

int strncmp(const char* a, const char* b, std::size_t n) {
  for (; n > 0; --n, ++a, ++b) {
    const auto x = static_cast<unsigned char>(*a);
    const auto y = static_cast<unsigned char>(*b);
    if (x != y || x == 0) return x - y;
  }
  return 0;
}

char* strcpy(char* to, const char* from) {
  char* out = to;
  while ((*out++ = *from++) != '\0') {
  }
  return to;
}

void* memcpy(void* to, const void* from, std::size_t n) {
  auto* out = static_cast<unsigned char*>(to);
  const auto* in = static_cast<const unsigned char*>(from);
  while (n-- > 0) *out++ = *in++;
  return to;
}

void* memmove(void* to, const void* from, std::size_t n) {
  auto* out = static_cast<unsigned char*>(to);
  const auto* in = static_cast<const unsigned char*>(from);
  if (out < in) {
    while (n-- > 0) *out++ = *in++;
  } else {
    while (n-- > 0) out[n] = in[n];
  }
  return to;
}

void* memset(void* to, int byte, std::size_t n) {
  auto* out = static_cast<unsigned char*>(to);
  while (n-- > 0) *out++ = static_cast<unsigned char>(byte);
  return to;
}

int memcmp(const void* a, const void* b, std::size_t n) {
  const auto* x = static_cast<const unsigned char*>(a);
  const auto* y = static_cast<const unsigned char*>(b);
  for (; n > 0; --n, ++x, ++y) {
    if (*x != *y) return *x - *y;
  }
  return 0;
}

}  // extern "C"
