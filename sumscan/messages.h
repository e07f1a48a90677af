// sumscan's own console texts, in the form of the shared ones of
// common/messages.h (read there how a text is written and made).
#pragma once

#include "common/console.h"
#include "common/cp866.h"
#include "common/messages.h"

namespace messages {

namespace text {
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

inline constexpr console::Message kUsage{text::kUsage.c_str()};
// The read failure, and the result, with no newline after it.
inline constexpr console::Message kCannotRead{text::kCannotRead.c_str()};
inline constexpr console::Message kCheckWord{text::kCheckWord.c_str()};

}  // namespace messages
