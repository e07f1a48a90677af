// The console texts of both tools, each defined once: readable UTF-8 in
// the source, code page 866 bytes from the compiler (common/cp866.h). A text
// is a format for console::Print: %s takes the next text or name, %4.4X
// the next word in four upper-case hexadecimal digits. A newline is written
// as the system writes it.
#pragma once

#include "common/cp866.h"

namespace messages {

namespace text {
inline constexpr cp866::Text kCannotOpen{u8"Не могу открыть файл %s"};
inline constexpr cp866::Text kCannotRead{u8"не могу прочитать файл %s"};
inline constexpr cp866::Text kCannotWrite{u8"не могу записать в файл %s"};
inline constexpr cp866::Text kAddressError{u8"ошибка адреса!"};
// Where the error is (romweld.ini, or the line itself), then the line.
inline constexpr cp866::Text kLineError{u8"Ошибка в строке %s:\n%s\n"};
// Eight lines, the first with a blank before its newline.
inline constexpr cp866::Text kUsage{
    u8"\nФормат командной строки - \n"
    u8"  sumscan.exe fileName\n"
    u8"   где\n"
    u8"     fileName - название входного файла,\n"
    u8"                для которого подсчитывается\n"
    u8"                слово CRC по стандартному\n"
    u8"                алгоритму\n"
    u8"\n"};
inline constexpr cp866::Text kCheckWord{u8"CRC = %4.4X"};
}  // namespace text

// A text as a tool prints it: some begin with a newline of their own, so
// that they start on a fresh line after whatever came before.
struct Message {
  const char* format;
  bool fresh_line = false;
};

inline constexpr Message kCannotOpen{text::kCannotOpen.c_str()};

// romweld's: a file that broke off while it was read, a failed write to
// the image, an address error and a malformed line.
inline constexpr Message kCannotReadOnNewLine{text::kCannotRead.c_str(), true};
inline constexpr Message kCannotWrite{text::kCannotWrite.c_str(), true};
inline constexpr Message kAddressError{text::kAddressError.c_str(), true};
inline constexpr Message kLineError{text::kLineError.c_str(), true};

// sumscan's: the usage text, the read failure, and the result, with no
// newline after it.
inline constexpr Message kUsage{text::kUsage.c_str()};
inline constexpr Message kCannotRead{text::kCannotRead.c_str()};
inline constexpr Message kCheckWord{text::kCheckWord.c_str()};

}  // namespace messages
