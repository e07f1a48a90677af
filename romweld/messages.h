// romweld's own console texts, in the form of the shared ones of
// common/messages.h (read there how a text is written and made).
#pragma once

#include "common/console.h"
#include "common/cp866.h"
#include "common/messages.h"

namespace messages {

namespace text {
inline constexpr cp866::Text kCannotWrite{u8"не могу записать в файл %s"};
inline constexpr cp866::Text kAddressError{u8"ошибка адреса!"};
// Where the error is (romweld.ini, or the line itself), then the line.
inline constexpr cp866::Text kLineError{u8"Ошибка в строке %s:\n%s\n"};
// Why a file cannot be opened, on the line after the cannot-open text.
inline constexpr cp866::Text kIsBlockFile{u8"это файл одного из блоков"};
inline constexpr cp866::Text kIsConfiguration{u8"это файл конфигурации"};
inline constexpr cp866::Text kNameTooLong{u8"имя длиннее 127 символов"};
inline constexpr cp866::Text kNameHoldsNul{u8"в имени есть нулевой байт"};
inline constexpr cp866::Text kNameUndecodable{u8"имя не читается в кодировке файла romweld.ini"};
inline constexpr cp866::Text kNoNewFileBeside{u8"не могу создать временный файл рядом с ним"};
inline constexpr cp866::Text kNotRegularFile{u8"это не обычный файл"};
// In the form of sumscan's usage text.
inline constexpr cp866::Text kUsage{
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

// A file that broke off while it was read, a failed write to the image, an
// address error and a malformed line: each on a line of its own.
inline constexpr console::Message kCannotReadOnNewLine{text::kCannotRead.c_str(), true};
inline constexpr console::Message kCannotWrite{text::kCannotWrite.c_str(), true};
inline constexpr console::Message kAddressError{text::kAddressError.c_str(), true};
inline constexpr console::Message kLineError{text::kLineError.c_str(), true};

// The reasons, as the shared kIsDevice: each on a line of its own after the
// cannot-open text, with no newline after it either.
inline constexpr console::Message kIsBlockFile{text::kIsBlockFile.c_str(), true};
inline constexpr console::Message kIsConfiguration{text::kIsConfiguration.c_str(), true};
inline constexpr console::Message kNameTooLong{text::kNameTooLong.c_str(), true};
inline constexpr console::Message kNameHoldsNul{text::kNameHoldsNul.c_str(), true};
inline constexpr console::Message kNameUndecodable{text::kNameUndecodable.c_str(), true};
inline constexpr console::Message kNoNewFileBeside{text::kNoNewFileBeside.c_str(), true};
inline constexpr console::Message kNotRegularFile{text::kNotRegularFile.c_str(), true};

inline constexpr console::Message kUsage{text::kUsage.c_str()};

}  // namespace messages
