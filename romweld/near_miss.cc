#include "romweld/near_miss.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>

namespace {

// A line's characters as the rule compares them: ASCII letters in lower
// case, look-alike Cyrillic letters as their Latin twins, any blank as ' ',
// anything else beyond ASCII as '\x7f', which matches nothing.
constexpr std::size_t kMostCharacters = 128;  // a line is at most 127 bytes

struct LookAlike {
  char32_t cyrillic;  // the capital; its small letter is found from it
  char latin;
};
constexpr LookAlike kLookAlikes[] = {{U'А', 'a'}, {U'В', 'b'}, {U'Е', 'e'}, {U'К', 'k'}, {U'М', 'm'}, {U'Н', 'h'},
                                     {U'О', 'o'}, {U'Р', 'p'}, {U'С', 'c'}, {U'Т', 't'}, {U'Х', 'x'}};

// The small letter of a Cyrillic capital from А to Я.
constexpr char32_t SmallOf(char32_t capital) { return capital + 0x20; }
static_assert(SmallOf(U'А') == U'а' && SmallOf(U'П') == U'п' && SmallOf(U'Р') == U'р' && SmallOf(U'Х') == U'х');

char Folded(char32_t c) {
  if (c == ' ' || c == '\t' || c == 0xA0) return ' ';
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  if (c < 0x80) return static_cast<char>(c);
  for (const LookAlike& pair : kLookAlikes) {
    if (c == pair.cyrillic || c == SmallOf(pair.cyrillic)) return pair.latin;
  }
  return '\x7f';
}

// The folded characters of `line` up to its newline, leading blanks dropped.
std::size_t Fold(const char* line, TextEncoding encoding, char (&out)[kMostCharacters]) {
  std::size_t length = 0;
  while (*line != '\0' && *line != '\n' && length + 1 < kMostCharacters) {
    const char32_t c = NextCharacter(line, encoding);
    const char folded = Folded(c);
    if (folded == ' ' && length == 0) continue;
    out[length++] = folded;
  }
  out[length] = '\0';
  return length;
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

bool IsLetter(char c) { return c >= 'a' && c <= 'z'; }

bool EndsKeyword(char c) { return c == '\0' || c == ':' || c == '='; }

bool IsKeywordSlip(const char* folded) {
  char compact[kMostCharacters];
  std::size_t length = 0;
  for (; *folded != '\0'; ++folded) {
    if (*folded != ' ') compact[length++] = *folded;
  }
  compact[length] = '\0';
  for (const char* keyword : {"outname", "hideareabegin", "hideareaend"}) {
    const std::size_t size = std::strlen(keyword);
    if (std::strncmp(compact, keyword, size) == 0 && EndsKeyword(compact[size])) return true;
  }
  // HideAreaStart:, HideAreaFrom=...: a hidden-area keyword in other words.
  constexpr char kHideArea[] = "hidearea";
  if (std::strncmp(compact, kHideArea, sizeof kHideArea - 1) != 0) return false;
  const char* rest = compact + sizeof kHideArea - 1;
  while (IsLetter(*rest)) ++rest;
  return EndsKeyword(*rest);
}

// "at", separators, then an address: four hexadecimal digits, or fewer
// ended by "h" or the line's end. Prose such as "at 5 pm" or "at bedtime"
// is none.
bool IsAtSlip(const char* folded) {
  if (folded[0] != 'a' || folded[1] != 't') return false;
  const char* rest = folded + 2;
  const char* digits = rest;
  while (*digits == ' ' || *digits == ':' || *digits == '=') ++digits;
  std::size_t count = 0;
  while (IsHexDigit(digits[count])) ++count;
  if (count >= 4) return true;
  return digits != rest && count > 0 && (digits[count] == 'h' || digits[count] == '\0');
}

}  // namespace

bool IsNearMiss(const char* line, TextEncoding encoding) {
  if (line[0] == ';' || std::strncmp(line, "AT ", 3) == 0) return false;
  // Most lines are ruled out by their first letter: a slip starts with O,
  // H or A, or with a letter beyond ASCII (a Cyrillic look-alike).
  const char* first = line;
  while (*first == ' ' || *first == '\t') ++first;
  const auto lead = static_cast<unsigned char>(*first);
  const auto lower = static_cast<unsigned char>(lead | 0x20);  // ASCII letters in lower case
  if (lead < 0x80 && lower != 'o' && lower != 'h' && lower != 'a') return false;
  for (const char* keyword : {"OUTNAME:", "HideAreaBegin:", "HideAreaEnd:"}) {
    const std::size_t size = std::strlen(keyword);
    if (std::strncmp(line, keyword, size) == 0 && (line[size] == '\0' || std::strcmp(line + size, "\n") == 0)) {
      return false;
    }
  }
  char folded[kMostCharacters];
  Fold(line, encoding, folded);
  return IsKeywordSlip(folded) || IsAtSlip(folded);
}
