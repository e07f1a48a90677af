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
// Why a file cannot be opened, on the line after the cannot-open text.
inline constexpr cp866::Text kIsBlockFile{u8"это файл одного из блоков"};
inline constexpr cp866::Text kIsConfiguration{u8"это файл конфигурации"};
inline constexpr cp866::Text kIsDevice{u8"это устройство, а не файл"};
inline constexpr cp866::Text kNameTooLong{u8"имя длиннее 127 символов"};
inline constexpr cp866::Text kNameHoldsNul{u8"в имени есть нулевой байт"};
inline constexpr cp866::Text kNameUndecodable{u8"имя не читается в кодировке файла romweld.ini"};
inline constexpr cp866::Text kNoNewFileBeside{u8"не могу создать временный файл рядом с ним"};
inline constexpr cp866::Text kNotRegularFile{u8"это не обычный файл"};
// romweld's usage text, in the form of sumscan's.
inline constexpr cp866::Text kRomweldUsage{
    u8"\nФормат командной строки - \n"
    u8"  romweld.exe\n"
    u8"   читает romweld.ini в текущем каталоге и записывает\n"
    u8"   образ ПЗУ в файл, названный в нём после OUTNAME:\n"
    u8"   коды возврата:\n"
    u8"     0 - образ записан\n"
    u8"     1 - нет romweld.ini или в нём нет OUTNAME:\n"
    u8"     2 - не могу создать файл образа\n"
    u8"     3 - не могу снова открыть romweld.ini\n"
    u8"     4 - образ не такой, как задано (см. сообщения)\n"
    u8"\n"};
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

// The reasons, each on a line of its own after the cannot-open text, with
// no newline after it either.
inline constexpr Message kIsBlockFile{text::kIsBlockFile.c_str(), true};
inline constexpr Message kIsConfiguration{text::kIsConfiguration.c_str(), true};
inline constexpr Message kIsDevice{text::kIsDevice.c_str(), true};
inline constexpr Message kNameTooLong{text::kNameTooLong.c_str(), true};
inline constexpr Message kNameHoldsNul{text::kNameHoldsNul.c_str(), true};
inline constexpr Message kNameUndecodable{text::kNameUndecodable.c_str(), true};
inline constexpr Message kNoNewFileBeside{text::kNoNewFileBeside.c_str(), true};
inline constexpr Message kNotRegularFile{text::kNotRegularFile.c_str(), true};

inline constexpr Message kRomweldUsage{text::kRomweldUsage.c_str()};

// sumscan's: the usage text, the read failure, and the result, with no
// newline after it.
inline constexpr Message kUsage{text::kUsage.c_str()};
inline constexpr Message kCannotRead{text::kCannotRead.c_str()};
inline constexpr Message kCheckWord{text::kCheckWord.c_str()};

}  // namespace messages
