#include "testsupport/terminal_text.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <cstdlib>

namespace tooltest {

namespace {

// Wine's console is 80 columns wide: it starts a new row after the 80th
// character of a line.
constexpr std::size_t kConsoleColumns = 80;

std::u32string Utf32(std::string_view utf8) {
  const std::string le = Iconv(utf8, "UTF-8", "UTF-32LE");
  std::u32string text;
  for (std::size_t i = 0; i + 3 < le.size(); i += 4) {
    char32_t c = 0;
    for (std::size_t k = 4; k-- > 0;) c = (c << 8) | static_cast<unsigned char>(le[i + k]);
    text.push_back(c);
  }
  return text;
}

std::string Utf8(const std::u32string& text) {
  std::string le;
  for (const char32_t c : text) {
    for (int k = 0; k < 4; ++k) le.push_back(static_cast<char>((c >> (8 * k)) & 0xFF));
  }
  return Iconv(le, "UTF-32LE", "UTF-8");
}

// The rows a terminal shows once it has received `out` (UTF-8), joined by
// LF, each without trailing blanks. A character goes where the cursor is
// and moves it on; CR takes the cursor to the start of its row, LF to the
// row below; ESC [ K clears the rest of the row, and every other ESC [
// sequence (showing or hiding the cursor) leaves the rows as they are.
// With `columns`, a row is full after that many characters, and the next
// one starts the row below.
std::string Screen(std::string_view out, std::size_t columns) {
  const std::u32string in = Utf32(out);
  std::vector<std::u32string> rows(1);
  std::size_t row = 0;
  std::size_t column = 0;
  for (std::size_t i = 0; i < in.size(); ++i) {
    const char32_t c = in[i];
    if (c == U'\x1b' && i + 1 < in.size() && in[i + 1] == U'[') {
      i += 2;
      while (i < in.size() && !(in[i] >= 0x40 && in[i] <= 0x7E)) ++i;  // parameters, up to the final byte
      if (i < in.size() && in[i] == U'K' && column < rows[row].size()) rows[row].resize(column);
      continue;
    }
    if (c == U'\r') {
      column = 0;
      continue;
    }
    if (c == U'\n' || (columns > 0 && column == columns)) {
      if (++row == rows.size()) rows.emplace_back();
      if (c == U'\n') continue;
      column = 0;
    }
    if (rows[row].size() <= column) rows[row].resize(column + 1, U' ');
    rows[row][column++] = c;
  }
  std::u32string screen;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    std::u32string text = rows[r];
    while (!text.empty() && text.back() == U' ') text.pop_back();
    screen += text;
    if (r + 1 < rows.size()) screen += U'\n';
  }
  return Utf8(screen);
}

}  // namespace

Shown& Shown::Text(std::string_view utf8) {
  pieces_.push_back({std::string(utf8), true, std::string(utf8)});
  return *this;
}

Shown& Shown::Bytes(std::string_view bytes, std::optional<std::string_view> on_console) {
  pieces_.push_back({std::string(bytes), false, std::string(on_console.value_or(bytes))});
  return *this;
}

std::string Shown::OnTerminal(const TerminalLocale& locale) const {
  std::string out;
  if (WindowsBuild()) {
    for (const Piece& piece : pieces_) out += piece.on_console;
    return Screen(ConsoleText(out), kConsoleColumns);
  }
  for (const Piece& piece : pieces_) out += piece.own && !locale.shows_utf8 ? Cp866(piece.bytes) : piece.bytes;
  if (!out.empty() && out.back() != '\n') out += '\n';
  return out;
}

std::string Shown::Piped() const {
  std::string out;
  for (const Piece& piece : pieces_) out += piece.own ? Cp866(piece.bytes) : piece.bytes;
  return ConsoleText(out);
}

void ExpectOnTerminal(const TerminalRun& run, const Shown& shown, int status) {
  if (DosBuild()) GTEST_SKIP() << "DOSBox draws a DOS program's console in a window of its own, not on a terminal";
  std::vector<TerminalLocale> locales;
  for (const TerminalLocale& locale : kTerminalLocales) {
    if (WindowsBuild() && !locale.utf8_charset) continue;
    const locale_t handle = newlocale(LC_ALL_MASK, locale.name, nullptr);
    if (handle == nullptr) GTEST_SKIP() << "the host lacks the locale " << locale.name;
    freelocale(handle);
    locales.push_back(locale);
  }
  // TOOL_LOCPATH, when a suite sets it, is where the tools find their
  // locales (LOCPATH): a big-endian build under qemu-user cannot read the
  // host's.
  const char* locale_path = std::getenv("TOOL_LOCPATH");
  for (const TerminalLocale& locale : locales) {
    SCOPED_TRACE(locale.name);
    std::vector<std::string> env = LocaleEnvironment(locale.name);
    if (locale_path != nullptr && *locale_path != '\0') env.push_back(std::string("LOCPATH=") + locale_path);
    const RunResult got = run(env);
    // What the terminal received: every byte from a Linux build; from a
    // Windows build, the rows that Wine's console draws, and redraws, there
    // with control sequences of its own.
    EXPECT_EQ(WindowsBuild() ? Screen(got.out, 0) : got.out, shown.OnTerminal(locale));
    EXPECT_EQ(got.status, status);
  }
}

}  // namespace tooltest
