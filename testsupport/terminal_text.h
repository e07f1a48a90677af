// What the end-to-end tests expect on a terminal and in a pipe. A message is
// built from its pieces: the tools' own text, written here as the UTF-8 a
// person reads (an independent source: the tools make theirs from their code
// page 866 table), and the user's bytes, which a Linux build never converts.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testsupport/tool_run.h"

namespace tooltest {

// A locale a terminal case runs under.
struct TerminalLocale {
  const char* name;
  bool utf8_charset;  // the locale's own character set is UTF-8
  bool shows_utf8;    // a Linux build writes UTF-8 under it (else the code page 866 bytes as they are)
};

// What a Linux build writes under each is the POSIX back end's rule for
// character sets (CharsetNamed in common/posix/system_posix.cc), held here
// row by row; KOI8-R stands for every set that gets the bytes unchanged.
inline constexpr TerminalLocale kTerminalLocales[] = {
    {"C.UTF-8", true, true},        {"ru_RU.UTF-8", true, true},    {"C", false, true},
    {"ru_RU.IBM866", false, false}, {"ru_RU.KOI8-R", false, false},
};


class Shown {
 public:
  // The tools' own text, in UTF-8.
  Shown& Text(std::string_view utf8);
  // The user's bytes (a name or a line), and what a Windows console shows
  // for them in UTF-8: by default the bytes themselves (ASCII or UTF-8).
  Shown& Bytes(std::string_view bytes, std::optional<std::string_view> on_console = std::nullopt);

  // As the terminal under `locale` receives it from this build: for a Linux
  // build the bytes, with a newline at the end where the last message lacks
  // one; for a Windows build the rows of the console (80 columns wide), with
  // no newline added.
  std::string OnTerminal(const TerminalLocale& locale) const;
  // As a pipe or a file gets it from this build: code page 866 bytes, the
  // system's newline, nothing added.
  std::string Piped() const;

 private:
  struct Piece {
    std::string bytes;
    bool own;
    std::string on_console;
  };
  std::vector<Piece> pieces_;
};

// Starts the tool with standard output on a terminal, in a fresh scratch
// directory of its own, with these entries added to its environment.
using TerminalRun = std::function<RunResult(const std::vector<std::string>& env)>;

// A terminal case: `run` under each locale of kTerminalLocales that this
// build takes, and each time the terminal must receive `shown`, and the
// status must be `status`. A Linux build runs under all of them. Wine hands
// a console's text to a Unix terminal in the host's character set, which is
// no part of the tools, so a Windows build runs under the UTF-8 ones only.
// Skipped where the host lacks one of them (.ci/run generates them), and for
// a DOS build.
void ExpectOnTerminal(const TerminalRun& run, const Shown& shown, int status);

}  // namespace tooltest
