/*
 * Runs a tool as a child process and returns its standard output, exit status and signal, with
 * helpers that prepare the files, environment and expected bytes around such a run. RunTool joins
 * prefix, launcher, executable and arguments into one command, forks, points the child's standard
 * output at a pipe, terminal or other target, then drains the output and reaps the child.
 * Environment variables such as TOOL_SYSTEM and TOOL_LAUNCHER tell which build is under test, and
 * the functions that return an optional reason use them to say why a case cannot run. ScratchDir
 * and TinyFileSystem tie a directory and a mount to an object's lifetime.
 */
#include "testsupport/tool_run.h"

#include <fcntl.h>
#include <iconv.h>
#include <locale.h>
#include <poll.h>
#include <pty.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace tooltest {

namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
  // mkdtemp replaces the six X characters in place, so the pattern has to be a writable string;
  // path_ takes it only after the call has filled in the real name.
  std::string pattern = (fs::temp_directory_path() / "tooltest-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::system_error(errno, std::generic_category(), "mkdtemp");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  // Errors go into this code and are dropped, because a destructor must not throw.
  std::error_code ignored;
  // Tests may leave read-only or unreadable files and directories behind.
  for (auto it = fs::recursive_directory_iterator(path_, ignored); it != fs::recursive_directory_iterator();
       it.increment(ignored)) {
    // The iterator yields a directory before it descends into it on the next increment, so
    // granting the owner access here is what lets the walk enter a locked directory.
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(path_, ignored);
}

void ScratchDir::Write(std::string_view name, std::string_view bytes) const {
  std::ofstream file(path_ / name, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The flush pushes buffered bytes to the system, so a failed write shows here instead of being
  // lost in the stream's destructor. A file that could not be opened also ends up here, since the
  // stream is already in a failed state.
  if (!file.flush()) throw std::runtime_error("cannot write " + std::string(name));
}

void ScratchDir::Append(std::string_view name, std::string_view bytes) const {
  std::ofstream file(path_ / name, std::ios::binary | std::ios::app);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file.flush()) throw std::runtime_error("cannot append to " + std::string(name));
}

void ScratchDir::WriteInPieces(std::string_view name, std::string_view bytes, std::size_t piece) const {
  const int fd = open((path_ / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot create " + std::string(name));
  for (std::size_t at = 0; at < bytes.size();) {
    // Plain write calls keep the piece size, which a buffered stream would merge: 10 bytes with a
    // piece of 4 go out as 4, 4 and 2. A short write only advances `at` by what was taken, and the
    // rest follows in the next call.
    const ssize_t put = write(fd, bytes.data() + at, std::min(piece, bytes.size() - at));
    if (put <= 0) {
      close(fd);
      throw std::runtime_error("cannot write " + std::string(name));
    }
    at += static_cast<std::size_t>(put);
  }
  if (close(fd) != 0) throw std::runtime_error("cannot write " + std::string(name));
}

std::string ScratchDir::Read(std::string_view name) const {
  std::ifstream file(path_ / name, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + std::string(name));
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

bool ScratchDir::Exists(std::string_view name) const { return fs::exists(path_ / name); }

namespace {

// Splits on whitespace only, with no quoting, so a path that contains a blank becomes two words.
// Null and blank text both give an empty list.
std::vector<std::string> SplitWords(const char* text) {
  std::vector<std::string> words;
  std::istringstream in(text == nullptr ? "" : text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The inherited environment with each of `overrides` ("NAME=value") put in
// place of any entry of that name.
std::vector<std::string> Environment(const std::vector<std::string>& overrides) {
  // Whole names are compared, so an override "A=1" replaces "A=0" but leaves "AB=2" alone. An
  // entry without '=' counts as all name.
  auto name_of = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    bool replaced = false;
    for (const auto& o : overrides) replaced = replaced || name_of(o) == name_of(*entry);
    if (!replaced) environment.emplace_back(*entry);
  }
  environment.insert(environment.end(), overrides.begin(), overrides.end());
  return environment;
}

// Every byte from `fd` up to its end.
std::string ReadToEnd(int fd) {
  std::string out;
  char chunk[65536];
  for (;;) {
    // A read broken off by a signal is tried again; any other failure ends the loop like the end
    // of the data, with the bytes gathered so far.
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got > 0) {
      out.append(chunk, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      return out;
    }
  }
}

// Every byte the terminal of master `fd` receives while `child` runs, and
// the child's wait status. A terminal gives each message as it is written,
// so reading goes on until the child has exited and the terminal has been
// closed (read fails with EIO) or, when a process the child started keeps
// it open (as Wine's server may), until it has been quiet for a while.
std::string ReadTerminal(int fd, pid_t child, int& wait_status) {
  // With these values the loop gives up after 15 silent polls in a row once the child has exited.
  constexpr int kPollMs = 20;
  constexpr int kQuietMs = 300;
  std::string out;
  bool exited = false;
  int quiet_ms = 0;
  char chunk[65536];
  while (!exited || quiet_ms < kQuietMs) {
    pollfd ready{fd, POLLIN, 0};
    const int polled = poll(&ready, 1, kPollMs);
    if (polled < 0 && errno != EINTR) throw std::system_error(errno, std::generic_category(), "poll");
    if (polled > 0) {
      // poll also reports a hang-up as ready, so this read is what tells data from a closed
      // terminal.
      const ssize_t got = read(fd, chunk, sizeof chunk);
      if (got > 0) {
        out.append(chunk, static_cast<std::size_t>(got));
        quiet_ms = 0;
      } else if (got < 0 && errno == EINTR) {
        continue;
      } else {
        // EIO: no process holds the terminal any more.
        if (!exited) {
          // The terminal can close before the child has been reaped, so its status is collected
          // here. A child reaped earlier must not be waited for again: its status is already in
          // wait_status.
          while (waitpid(child, &wait_status, 0) < 0 && errno == EINTR) {
          }
        }
        return out;
      }
    } else if (exited) {
      // Silence counts only after the exit, so a running child may stay quiet for as long as it
      // needs.
      quiet_ms += kPollMs;
    }
    if (!exited) {
      // The wait must not block: the child could be stuck writing to a full terminal that only
      // this loop empties. The result is 0 while the child still runs.
      const pid_t done = waitpid(child, &wait_status, WNOHANG);
      if (done < 0 && errno != EINTR) throw std::system_error(errno, std::generic_category(), "waitpid");
      exited = done == child;
    }
  }
  return out;
}

}  // namespace

bool UnderLauncher() { return !SplitWords(std::getenv("TOOL_LAUNCHER")).empty(); }

RunResult RunTool(const char* exe_variable, const char* default_exe, const std::vector<std::string>& args,
                  const RunOptions& options) {
  // The order matters: a prefix that changes the user has to come before the launcher, so that the
  // emulator and the tool both run as that user.
  std::vector<std::string> command = options.prefix;
  for (auto& word : SplitWords(std::getenv("TOOL_LAUNCHER"))) command.push_back(word);
  const char* exe = std::getenv(exe_variable);
  command.emplace_back(exe != nullptr && *exe != '\0' ? exe : default_exe);
  command.insert(command.end(), args.begin(), args.end());

  std::vector<char*> argv;
  // argv and envp point into the strings of `command` and `environment`, so neither vector may
  // change from here to exec. Both are built before the fork so that the child need not allocate
  // memory for them.
  for (auto& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = Environment(options.env);
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  // Standard output's two ends: a pipe, or a pseudo-terminal's master and
  // slave. Output processing is off, so that the master reads the bytes as
  // the tool wrote them.
  int fds[2];
  if (options.terminal) {
    // The master lands in fds[0] and the slave in fds[1], matching a pipe's reading and writing
    // ends, so the code below can treat both kinds alike.
    if (openpty(&fds[0], &fds[1], nullptr, nullptr, nullptr) != 0) {
      throw std::system_error(errno, std::generic_category(), "openpty");
    }
    termios modes{};
    // The mode is set before the fork, so it already holds for the child's first byte.
    if (tcgetattr(fds[1], &modes) == 0) {
      modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
      tcsetattr(fds[1], TCSANOW, &modes);
    }
  } else if (pipe(fds) != 0) {
    throw std::system_error(errno, std::generic_category(), "pipe");
  }
  const pid_t child = fork();
  if (child < 0) throw std::system_error(errno, std::generic_category(), "fork");
  if (child == 0) {
    // Only async-signal-safe calls from here to exec.
    const int null_in = open("/dev/null", O_RDONLY);
    // Standard input is empty, so a tool that reads it meets the end at once instead of waiting on
    // the test's own input.
    if (null_in >= 0) dup2(null_in, STDIN_FILENO);
    if (options.stdout_file) {
      const int out = open(options.stdout_file->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      // Failed preparation in the child ends with status 126 and a failed exec with 127; the
      // caller sees these as ordinary exit statuses.
      if (out < 0) _exit(126);
      dup2(out, STDOUT_FILENO);
    } else if (options.stdout_kind == Stdout::kClosed) {
      close(STDOUT_FILENO);
    } else if (options.stdout_kind == Stdout::kBrokenPipe) {
      int broken[2];
      if (pipe(broken) != 0) _exit(126);
      // With the only reading end closed before the tool starts, its first write to standard
      // output raises SIGPIPE.
      close(broken[0]);
      dup2(broken[1], STDOUT_FILENO);
      close(broken[1]);
      // The test's own handling of SIGPIPE, whatever it is, is not the
      // tool's: it starts with the default, as from a shell.
      signal(SIGPIPE, SIG_DFL);
    } else {
      dup2(fds[1], STDOUT_FILENO);
    }
    close(fds[0]);
    close(fds[1]);
    // The directory changes after stdout_file is opened, so a relative stdout_file is resolved
    // from the test's directory, while a relative executable path containing a slash is resolved
    // from cwd.
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  // The parent has to give up its copy of the writing end, or ReadToEnd would never see the end of
  // the pipe and ReadTerminal would never get EIO.
  close(fds[1]);
  RunResult result;
  int wait_status = 0;
  if (options.terminal) {
    result.out = ReadTerminal(fds[0], child, wait_status);
  } else {
    // Output is drained before the wait: a child that fills the pipe blocks until someone reads,
    // and waiting first would hang both processes.
    result.out = ReadToEnd(fds[0]);
    while (waitpid(child, &wait_status, 0) < 0 && errno == EINTR) {
    }
  }
  close(fds[0]);
  // An exit with 3 gives status 3 and signal 0; death by SIGPIPE gives status -1 and signal 13.
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  result.signal = WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : 0;
  return result;
}

namespace {

// An unset variable matches nothing, and the comparison is exact, including case.
bool EnvironmentSays(const char* name, std::string_view value) {
  const char* set = std::getenv(name);
  return set != nullptr && std::string_view(set) == value;
}

}  // namespace

bool WindowsBuild() { return EnvironmentSays("TOOL_SYSTEM", "windows"); }

bool DosBuild() { return EnvironmentSays("TOOL_SYSTEM", "dos"); }

bool InDosboxX() { return DosBuild() && EnvironmentSays("TOOL_EMULATOR", "dosbox-x"); }

std::optional<std::string> NotInMemory(std::string_view what) {
  if (!InDosboxX()) return std::nullopt;
  return "DOSBox-X's drive C: is a copy of the folder in memory, which cannot show " + std::string(what);
}

std::optional<std::string> NoCpuBefore386() {
  if (!DosBuild()) return "only the DOS build needs a 386";
  if (!InDosboxX()) return "DOSBox 0.74 emulates no CPU older than the 386";
  return std::nullopt;
}

std::optional<std::string> NoDosName(std::string_view name) {
  if (!DosBuild()) return std::nullopt;
  // What DOS takes in a name besides letters and digits.
  constexpr std::string_view kSigns = "!#$%&'()-@^_`{}~";
  // The bound includes name.size() so that an empty last part is examined too: "a/" yields "a" and
  // then "", whose base length of 0 is refused.
  for (std::size_t start = 0; start <= name.size();) {
    std::size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view part = name.substr(start, end - start);
    start = end + 1;
    if (part == "." || part == "..") continue;
    const std::size_t dot = part.find('.');
    // Without a dot the whole part is the base. "readme.text" has base 6 and extension 4 and is
    // refused; "archive.tar" with 7 and 3 passes.
    const std::size_t base = std::min(dot, part.size());
    const std::size_t extension = dot == std::string_view::npos ? 0 : part.size() - dot - 1;
    for (const char c : part) {
      // This runs before the length check, so a name that is both long and beyond ASCII is
      // reported as the latter. The cast is needed where char is signed.
      if (static_cast<unsigned char>(c) >= 0x80) {
        return InDosboxX() ? "a name beyond ASCII, which DOSBox-X keeps as UTF-8 read in code page 437, not as its bytes"
                           : "a name beyond ASCII, which DOSBox 0.74 refuses";
      }
    }
    // The search for a second dot catches names whose lengths would pass: "a.b.c" has base 1 and
    // extension 3.
    if (base == 0 || base > 8 || extension > 3 || part.find('.', base + 1) != std::string_view::npos) {
      return "a long name, where DOS takes 8.3 names";
    }
    for (const char c : part) {
      const bool letter_or_digit = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
      if (!letter_or_digit && c != '.' && kSigns.find(c) == std::string_view::npos) {
        return std::string("a name with '") + c + "', which DOS refuses";
      }
    }
  }
  return std::nullopt;
}

std::string ConsoleText(std::string_view text) {
  if (!EnvironmentSays("TOOL_NEWLINE", "crlf")) return std::string(text);
  std::string out;
  for (const char c : text) {
    // Each '\n' gains a '\r', even one that already follows a '\r', so the text passed in should
    // use bare '\n'.
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string Pattern(std::size_t size, std::uint64_t offset) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint64_t at = offset + i;
    // A byte depends only on its absolute position, so Pattern(n, k) equals the bytes from k
    // onwards of a longer pattern. The second term shifts each run of 256: position 0 gives 0,
    // position 256 gives 1.
    bytes[i] = static_cast<char>((at * 131 + at / 256) & 0xFF);
  }
  return bytes;
}

std::string Iconv(std::string_view text, const char* from, const char* to) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error(std::string("iconv has no ") + from + " to " + to);
  std::string in(text);
  // Four bytes out for each byte in cover UTF-8, UTF-16 and code page 866.
  std::string out(4 * in.size() + 4, '\0');
  char* in_ptr = in.data();
  char* out_ptr = out.data();
  std::size_t in_left = in.size();
  std::size_t out_left = out.size();
  const std::size_t done = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
  // The descriptor is closed before the result is checked, so the throw below does not leak it.
  iconv_close(cd);
  if (done == static_cast<std::size_t>(-1)) throw std::runtime_error(std::string("not convertible to ") + to);
  // out_left is the unused room: a two-byte Cyrillic letter going to CP866 gets 12 bytes, leaves
  // 11, and the result shrinks to 1.
  out.resize(out.size() - out_left);
  return out;
}

std::u16string IconvUtf16(std::string_view text, const char* from) {
  const std::string le = Iconv(text, from, "UTF-16LE");
  std::u16string units;
  for (std::size_t i = 0; i + 1 < le.size(); i += 2) {
    // The low byte comes first: 16h 04h becomes 0416h. Going through unsigned char keeps bytes
    // from 80h up from being sign-extended into the other half.
    units.push_back(static_cast<char16_t>(static_cast<unsigned char>(le[i]) |
                                          static_cast<unsigned char>(le[i + 1]) << 8));
  }
  return units;
}

std::string Cp866(std::string_view utf8) { return Iconv(utf8, "UTF-8", "CP866"); }

std::vector<std::string> LocaleEnvironment(const char* locale) {
  return {std::string("LANG=") + locale, std::string("LC_ALL=") + locale};
}

std::optional<std::string> TestLocalesUnavailable() {
  if (!WindowsBuild()) return std::nullopt;
  for (const char* locale : kTestLocales) {
    // newlocale only probes for the locale; the test process keeps its own.
    const locale_t handle = newlocale(LC_ALL_MASK, locale, nullptr);
    if (handle == nullptr) {
      return std::string("the host lacks the locale ") + locale + ", so Wine would not take its code page";
    }
    freelocale(handle);
  }
  return std::nullopt;
}

// Failure is recorded rather than thrown, so a test can skip with the reason. An empty
// unavailable_ also tells the destructor that there is a mount to undo. A directory that already
// exists is accepted.
TinyFileSystem::TinyFileSystem(const fs::path& dir, std::size_t bytes) : dir_(dir) {
  std::error_code error;
  fs::create_directory(dir_, error);
  const std::string options = "size=" + std::to_string(bytes);
  if (error) {
    unavailable_ = "cannot create " + dir_.string();
  } else if (geteuid() != 0) {
    unavailable_ = "mounting a file system needs root";
  } else if (mount("tooltest", dir_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    unavailable_ = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
  }
}

TinyFileSystem::~TinyFileSystem() {
  // A detached unmount succeeds even while something still uses the file system. The directory
  // itself stays.
  if (!unavailable_) umount2(dir_.c_str(), MNT_DETACH);
}

namespace {

// Whether a user other than the owner may read `path`, by its mode and the
// modes of the folders on the way (ACLs aside).
bool OthersMayRead(const fs::path& path) {
  std::error_code error;
  const fs::path whole = fs::absolute(path, error);
  if (error || (fs::status(whole, error).permissions() & fs::perms::others_read) == fs::perms::none) return false;
  // Reading a file also takes search permission on every folder above it, so one private folder,
  // such as a home with mode 0700, is enough to refuse. The root is tested too before the loop
  // ends.
  for (fs::path dir = whole.parent_path();; dir = dir.parent_path()) {
    if ((fs::status(dir, error).permissions() & fs::perms::others_exec) == fs::perms::none) return false;
    if (dir == dir.root_path()) return true;
  }
}

}  // namespace

std::optional<std::vector<std::string>> UnprivilegedPrefix() {
  // Of the emulators only DOSBox is known to run so here: Wine refuses a
  // prefix that another user made. The user must reach DOSBox's launcher
  // and the DOS program, which a checkout in a private folder hides.
  if (UnderLauncher() && !DosBuild()) return std::nullopt;
  if (DosBuild()) {
    const std::vector<std::string> launcher = SplitWords(std::getenv("TOOL_LAUNCHER"));
    if (!OthersMayRead(launcher.front())) return std::nullopt;
    for (const char* variable : {"ROMWELD_EXE", "SUMSCAN_EXE"}) {
      const char* exe = std::getenv(variable);
      if (exe != nullptr && *exe != '\0' && !OthersMayRead(exe)) return std::nullopt;
    }
  }
  if (geteuid() != 0) return std::vector<std::string>{};
  for (const char* dir : {"/usr/bin/setpriv", "/bin/setpriv"}) {
    if (access(dir, X_OK) == 0) {
      // Clearing the supplementary groups matters: those inherited from root could still grant
      // access that the test expects to be denied.
      return std::vector<std::string>{dir, "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
  }
  return std::nullopt;
}

}  // namespace tooltest
