/*
 * Builds the expected texts byte for byte: the tools' wording is written in UTF-8 and passes
 * through Cp866, while a file name is appended unconverted, exactly as the test gave it.
 */
#include "testsupport/expected_messages.h"

#include "testsupport/tool_run.h"

namespace tooltest {

namespace {

constexpr std::string_view kCannotOpen = "Не могу открыть файл ";

}  // namespace

std::string CannotOpen(std::string_view name) { return Cp866(kCannotOpen) + std::string(name); }

std::string CannotOpen(std::string_view name, std::string_view reason) {
  // The separator is a bare LF, unlike the CR LF that ends CpuTooOld.
  return CannotOpen(name) + "\n" + Cp866(reason);
}

std::string CannotRead(std::string_view name) { return Cp866("не могу прочитать файл ") + std::string(name); }

std::string CpuTooOld() { return Cp866("Нужен процессор 80386 или новее\r\n"); }

std::string OnNewLine(std::string_view message) { return '\n' + std::string(message); }

Shown CannotOpenShown(std::string_view name, std::optional<std::string_view> on_console) {
  return Shown().Text(kCannotOpen).Bytes(name, on_console);
}

}  // namespace tooltest
