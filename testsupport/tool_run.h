// Support for end-to-end tests: a scratch directory with real files, and a
// run of a real executable in it with its standard output captured whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tooltest {

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }
  // Creates the file, or rewrites an existing one in place (the same file,
  // other bytes), as an editor that keeps the file does.
  void Write(std::string_view name, std::string_view bytes) const;
  void Append(std::string_view name, std::string_view bytes) const;
  // The same, by write calls of `piece` bytes each: the system's file cache
  // then holds the file in pages as small as that, where one large write
  // may get large ones.
  void WriteInPieces(std::string_view name, std::string_view bytes, std::size_t piece) const;
  std::string Read(std::string_view name) const;
  bool Exists(std::string_view name) const;

 private:
  std::filesystem::path path_;
};

// Standard output when it is not captured: a file, closed, or a pipe whose
// reader is already gone.
enum class Stdout { kCaptured, kFile, kClosed, kBrokenPipe };

struct RunOptions {
  std::filesystem::path cwd;
  // Where standard output goes instead of being captured (e.g. /dev/full).
  std::optional<std::filesystem::path> stdout_file = std::nullopt;
  // Closed or a broken pipe instead (stdout_file unset).
  Stdout stdout_kind = Stdout::kCaptured;
  // Words put before the tool's own command line, such as a change of user.
  std::vector<std::string> prefix = {};
  // "NAME=value" entries that replace or add to the inherited environment.
  std::vector<std::string> env = {};
  // Standard output is a new pseudo-terminal, and RunResult::out is every
  // byte the terminal received, untranslated (no LF to CR LF).
  bool terminal = false;
};

struct RunResult {
  std::string out;   // every byte of standard output
  int status = -1;   // exit status; -1 when the process did not exit normally
  int signal = 0;    // the signal that ended the process; 0 when it exited
};

// Runs `tool` with `args`. The tool comes from the environment variable
// `exe_variable` when it is set, else from `default_exe`; TOOL_LAUNCHER, when
// set, is a space-separated command put in front of it (e.g. "wine").
RunResult RunTool(const char* exe_variable, const char* default_exe,
                  const std::vector<std::string>& args, const RunOptions& options);

// True when the tools run through TOOL_LAUNCHER (an emulator).
bool UnderLauncher();

// True for a Windows build of the tools, marked by TOOL_SYSTEM=windows.
bool WindowsBuild();

// True for a DOS build of the tools, run in DOSBox, marked by
// TOOL_SYSTEM=dos.
bool DosBuild();

// True for a DOS build run in DOSBox-X (TOOL_EMULATOR=dosbox-x), whose
// drive C: is a copy of the folder in memory, written back when the
// program has ended (testsupport/dosbox_x_run.sh).
bool InDosboxX();

// Why DOSBox-X's drive in memory cannot show `what` ("a full disk", "a
// file that its user may not read", ...), or nullopt where the tools do
// not run in DOSBox-X.
std::optional<std::string> NotInMemory(std::string_view what);

// The CPUs older than the 386 that DOSBox-X emulates (its cputype, which
// DOSBOX_X_CPU selects), on which a DOS program must refuse to start.
inline constexpr const char* kCpusBefore386[] = {"8086", "286"};

// Why the tools cannot be run on those CPUs here, or nullopt: only a DOS
// build needs a 386, and of the two emulators only DOSBox-X has older ones.
std::optional<std::string> NoCpuBefore386();

// Why a DOS build in DOSBox cannot use a file of this name (a path whose
// parts are separated by '/'), or nullopt; always nullopt for other builds.
// DOS names are 8.3, with no blank; DOSBox 0.74 refuses most bytes above
// 7Fh in a name, which DOS itself takes in its code page, and DOSBox-X
// reads the host's UTF-8 names in code page 437.
std::optional<std::string> NoDosName(std::string_view name);

// The tool's console newline: "\r\n" for a build marked by
// TOOL_NEWLINE=crlf (Windows, DOS), else "\n". Expected texts pass through
// this.
std::string ConsoleText(std::string_view text);

// Test data without a short period: byte i is (131 i + i / 256) mod 256, i
// counted from `offset`. The file past 2 GiB (large_file.h) holds it too.
std::string Pattern(std::size_t size, std::uint64_t offset = 0);

// `text` converted by iconv from the encoding `from` to `to` ("UTF-8",
// "CP866", "UTF-16LE"); throws when it cannot be converted.
std::string Iconv(std::string_view text, const char* from, const char* to);

// `text` in the encoding `from` decoded by iconv into UTF-16 code units.
std::u16string IconvUtf16(std::string_view text, const char* from);

// UTF-8 text in code page 866, converted by iconv: an independent source of
// the bytes the tools must print.
std::string Cp866(std::string_view utf8);

// The locales the file-name cases run under, a Western and a Russian one:
// Wine takes its ANSI code page from them (1252 and 1251), and the tools'
// results must not depend on it.
inline constexpr const char* kTestLocales[] = {"en_US.UTF-8", "ru_RU.UTF-8"};

// The environment entries that select `locale` for every category
// (RunOptions::env).
std::vector<std::string> LocaleEnvironment(const char* locale);

// Why the cases under kTestLocales cannot run here, or nullopt. Wine falls
// back to its default code page for a locale the host lacks (on Debian:
// not generated by localedef from the locales package); the tools of a
// Linux build ignore the locale, so their cases always run.
std::optional<std::string> TestLocalesUnavailable();

// A file system of `bytes` mounted (tmpfs) at `dir`, created for it, and
// unmounted when the object goes: a disk that fills up, for write failures
// that a Windows build meets too (it refuses devices such as /dev/full).
// Mounting needs root; unavailable() tells why it could not be done.
class TinyFileSystem {
 public:
  TinyFileSystem(const std::filesystem::path& dir, std::size_t bytes);
  ~TinyFileSystem();
  TinyFileSystem(const TinyFileSystem&) = delete;
  TinyFileSystem& operator=(const TinyFileSystem&) = delete;

  const std::optional<std::string>& unavailable() const { return unavailable_; }

 private:
  std::filesystem::path dir_;
  std::optional<std::string> unavailable_;
};

// The command prefix that runs a program as the unprivileged user 65534,
// empty when the tests already run without root; nullopt when neither is
// possible (root without setpriv, or under Wine or qemu-user: DOSBox alone
// needs nothing of the user's own, but that user must be able to read its
// launcher and the DOS program).
std::optional<std::vector<std::string>> UnprivilegedPrefix();

}  // namespace tooltest
