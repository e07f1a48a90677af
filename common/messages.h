// The texts both tools print, each defined once: readable UTF-8 in the
// source, code page 866 bytes from the compiler (common/cp866.h). Each
// tool's own texts are beside it, in romweld/messages.h and
// sumscan/messages.h, in the same namespace and form.
#pragma once

#include "common/console.h"
#include "common/cp866.h"

namespace messages {

namespace text {
inline constexpr cp866::Text kCannotOpen{u8"Не могу открыть файл %s"};
inline constexpr cp866::Text kCannotRead{u8"не могу прочитать файл %s"};
inline constexpr cp866::Text kIsDevice{u8"это устройство, а не файл"};
}  // namespace text

inline constexpr console::Message kCannotOpen{text::kCannotOpen.c_str()};
// Why a name could not be opened: on a line of its own after the
// cannot-open text, with no newline after it either.
inline constexpr console::Message kIsDevice{text::kIsDevice.c_str(), true};

}  // namespace messages
