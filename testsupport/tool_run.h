// Support for end-to-end tests: a scratch directory with real files, and a
// run of a real executable in it with its standard output captured whole.
#pragma once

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
  void Write(std::string_view name, std::string_view bytes) const;
  std::string Read(std::string_view name) const;
  bool Exists(std::string_view name) const;

 private:
  std::filesystem::path path_;
};

struct RunOptions {
  std::filesystem::path cwd;
  // Where standard output goes instead of being captured (e.g. /dev/full).
  std::optional<std::filesystem::path> stdout_file = std::nullopt;
  // Words put before the tool's own command line, such as a change of user.
  std::vector<std::string> prefix = {};
};

struct RunResult {
  std::string out;   // every byte of standard output
  int status = -1;   // exit status; -1 when the process did not exit normally
};

// Runs `tool` with `args`. The tool comes from the environment variable
// `exe_variable` when it is set, else from `default_exe`; TOOL_LAUNCHER, when
// set, is a space-separated command put in front of it (e.g. "wine").
RunResult RunTool(const char* exe_variable, const char* default_exe,
                  const std::vector<std::string>& args, const RunOptions& options);

// True when the tools run through TOOL_LAUNCHER (an emulator).
bool UnderLauncher();

// True for a Windows build of the tools, marked by TOOL_NEWLINE=crlf.
bool WindowsBuild();

// The tool's console newline: "\r\n" for a Windows build, else "\n".
// Expected texts pass through this.
std::string ConsoleText(std::string_view text);

// UTF-8 text in code page 866, converted by iconv: an independent source of
// the bytes the tools must print.
std::string Cp866(std::string_view utf8);

// The command prefix that runs a program as the unprivileged user 65534,
// empty when the tests already run without root; nullopt when neither is
// possible (root without setpriv, or under a launcher).
std::optional<std::vector<std::string>> UnprivilegedPrefix();

}  // namespace tooltest
