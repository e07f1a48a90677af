// The texts both tools print, as the end-to-end tests expect them: the
// tools' words from iconv's code page 866 bytes (Cp866), never from the
// tools' own table, and a name as the bytes the tool was given.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "testsupport/terminal_text.h"

namespace tooltest {

// The reason both tools give after the cannot-open text for a device's
// name, in UTF-8 (as CannotOpen takes a reason).
inline constexpr const char* kIsDevice = "это устройство, а не файл";

// "Не могу открыть файл <name>"; with a reason, the reason on the next line.
std::string CannotOpen(std::string_view name);
std::string CannotOpen(std::string_view name, std::string_view reason);

// "не могу прочитать файл <name>", as sumscan prints it; romweld prints it
// OnNewLine.
std::string CannotRead(std::string_view name);

// What a DOS build prints on a CPU older than the 386, before either tool
// runs: with its own CR LF, whatever the console's newline.
std::string CpuTooOld();

// A message that starts with a newline of its own, as most of romweld's do.
std::string OnNewLine(std::string_view message);

// The cannot-open text as a person sees it on a terminal; `on_console` as
// Shown::Bytes takes it.
Shown CannotOpenShown(std::string_view name, std::optional<std::string_view> on_console = std::nullopt);

}  // namespace tooltest
