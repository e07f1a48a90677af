// The POSIX back end: files are descriptors, told apart by stat(2), large
// inputs are mapped with mmap(2), the image is renamed into place with
// rename(2), and standard output is descriptor 1.
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <initializer_list>

#include "common/system.h"

// Block files and sumscan's input may be larger than 2 GiB: with a 32-bit
// off_t, open and fstat would refuse them (EOVERFLOW).
static_assert(sizeof(off_t) >= 8, "build with _FILE_OFFSET_BITS=64, as CMakeLists.txt does");

// --- Start ---------------------------------------------------------------------

namespace {

// Standard output was closed when the process started. Its number now holds
// the null device, so that no file the tools open can take it and receive
// their messages, and writes to it fail as they would have.
bool StdoutWasClosed = false;

}  // namespace

SysChar** SysArguments(int&, char* argv[]) { return argv; }

void SysStart() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free number, which is this one: those below it are open by
    // now. Without a /dev (a bare chroot) a folder holds the place: every
    // read and write of it fails.
    int placeholder = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (placeholder < 0) placeholder = open("/", O_RDONLY | O_DIRECTORY);
    if (placeholder >= 0 && placeholder != fd) {
      dup2(placeholder, fd);
      close(placeholder);
    }
    if (fd == STDOUT_FILENO) StdoutWasClosed = true;
  }
  // A reader that went away and a file grown past its size limit are failed
  // writes, reported as every other one, rather than the end of the process.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

// --- Files -------------------------------------------------------------------

namespace {

// Writes all of `bytes`, going on after a partial write or a signal.
bool WriteAll(int fd, const void* bytes, std::size_t size) {
  const char* next = static_cast<const char*>(bytes);
  while (size > 0) {
    const ssize_t put = write(fd, next, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    next += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

// open(2), again after a signal (opening a FIFO may wait for its writer).
int OpenRetrying(const char* name, int flags, mode_t mode = 0) {
  for (;;) {
    const int fd = open(name, flags, mode);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

// Linux closes the descriptor even when close(2) reports a signal, so that
// is no failure, and the call is not made again.
bool CloseOnce(int fd) { return close(fd) == 0 || errno == EINTR; }

bool SameInode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

// POSIX lets a directory be opened for reading, and every read of it then
// fails; it is refused here like a missing file. FIFOs and devices are
// read like files.
Opening SysOpenInput(const SysChar* name, SysFile& file) {
  const int fd = OpenRetrying(name, O_RDONLY);
  if (fd < 0) return Opening::kFailed;
  struct stat info {};
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    close(fd);
    return Opening::kFailed;
  }
  file.fd = fd;
  return Opening::kOpened;
}

bool SysIdentify(SysFile& file, SysFileId& id) {
  struct stat info {};
  if (fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  id = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
        static_cast<std::uint64_t>(info.st_size)};
  return true;
}

std::ptrdiff_t SysRead(SysFile& file, std::uint8_t* buffer, std::size_t size) {
  for (;;) {
    const ssize_t got = read(file.fd, buffer, size);
    if (got >= 0 || errno != EINTR) return got;
  }
}

bool SysWrite(SysFile& file, const std::uint8_t* bytes, std::size_t size) { return WriteAll(file.fd, bytes, size); }

bool SysClose(SysFile& file) { return CloseOnce(file.fd); }

bool SysSameFile(const SysFile& a, const SysFile& b) {
  struct stat ia {}, ib {};
  return fstat(a.fd, &ia) == 0 && fstat(b.fd, &ib) == 0 && SameInode(ia, ib);
}

// Only a missing file, or a path through a file, is surely another one; any
// other failure to look the name up (no access, a loop of links) cannot
// rule it out.
bool SysMayNameFile(const SysChar* name, const SysFile& file) {
  struct stat by_name {}, open_file {};
  if (stat(name, &by_name) != 0) return errno != ENOENT && errno != ENOTDIR;
  if (fstat(file.fd, &open_file) != 0) return true;
  return SameInode(by_name, open_file);
}

bool SysNamesSameFile(const SysChar* a, const SysChar* b) {
  struct stat ia {}, ib {};
  return stat(a, &ia) == 0 && stat(b, &ib) == 0 && SameInode(ia, ib);
}

// --- The image -------------------------------------------------------------------

namespace {

// Room for any path the system takes (PATH_MAX on Linux).
constexpr std::size_t kPathSize = 4096;
// Links followed from the output's name to its target, as the kernel does.
constexpr int kMostLinks = 40;

// The image being written. The new file is `temp`, which rename(2) makes
// `target`: the output's name with its symbolic links followed. `replacing`
// is false when the output itself is written. The handler of the ending
// signals reads these, so they change only while those signals are blocked.
struct Image {
  char target[kPathSize];
  char temp[kPathSize];
  volatile sig_atomic_t replacing;
} Output;

// The signals that end a process and that can be caught: each removes the
// new file first, then ends the process as it would have.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

void OnEndingSignal(int signal_number) {
  if (Output.replacing) unlink(Output.temp);
  signal(signal_number, SIG_DFL);
  raise(signal_number);  // delivered as the handler returns
}

// Installed once, for a signal that the process does not ignore (nohup, a
// background job) and that nothing else in it handles.
void CatchEndingSignals() {
  static bool caught = false;
  if (caught) return;
  caught = true;
  struct sigaction action {};
  action.sa_handler = OnEndingSignal;
  sigemptyset(&action.sa_mask);
  for (const int each : kEndingSignals) sigaddset(&action.sa_mask, each);
  for (const int each : kEndingSignals) {
    struct sigaction before {};
    if (sigaction(each, nullptr, &before) == 0 && before.sa_handler == SIG_DFL) sigaction(each, &action, nullptr);
  }
}

// Blocks the ending signals for its lifetime: the new file and the record
// of it come and go together.
class EndingSignalsBlocked {
 public:
  EndingSignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    for (const int each : kEndingSignals) sigaddset(&set, each);
    sigprocmask(SIG_BLOCK, &set, &before_);
  }
  ~EndingSignalsBlocked() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  EndingSignalsBlocked(const EndingSignalsBlocked&) = delete;
  EndingSignalsBlocked& operator=(const EndingSignalsBlocked&) = delete;

 private:
  sigset_t before_;
};

// Copies `text` into `to`; false when it does not fit.
bool CopyPath(char (&to)[kPathSize], const char* text) {
  const std::size_t length = std::strlen(text);
  if (length >= kPathSize) return false;
  std::memcpy(to, text, length + 1);
  return true;
}

// Where the last part of `path` starts.
const char* LastPart(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash == nullptr ? path : slash + 1;
}

// Follows the symbolic links of the name's last part, as opening it would,
// into `path`: the file that will be replaced. False for a loop of links or
// a path that does not fit. A link that cannot be read is left to the open.
bool FollowLinks(const char* name, char (&path)[kPathSize]) {
  if (!CopyPath(path, name)) return false;
  for (int hops = 0; hops < kMostLinks; ++hops) {
    struct stat info {};
    if (lstat(path, &info) != 0 || !S_ISLNK(info.st_mode)) return true;
    char link[kPathSize];
    const ssize_t length = readlink(path, link, sizeof link - 1);
    if (length < 0) return true;
    link[length] = '\0';
    if (link[0] == '/') {
      if (!CopyPath(path, link)) return false;
      continue;
    }
    // Relative to the link's own folder.
    const auto folder = static_cast<std::size_t>(LastPart(path) - path);
    if (folder + static_cast<std::size_t>(length) >= kPathSize) return false;
    std::memcpy(path + folder, link, static_cast<std::size_t>(length) + 1);
  }
  return false;
}

// The new file's name beside `target`: ".NAME.romweld-XXXXXX", which says
// what a file left by SIGKILL is. A long name is shortened to leave room.
bool TempName(const char* target, char (&temp)[kPathSize]) {
  constexpr std::size_t kLongestBase = 200;  // of the 255 bytes a name may have
  const char* base = LastPart(target);
  const auto folder = static_cast<std::size_t>(base - target);
  std::size_t base_length = std::strlen(base);
  if (base_length > kLongestBase) base_length = kLongestBase;
  constexpr char kSuffix[] = ".romweld-XXXXXX";
  if (folder + 1 + base_length + sizeof kSuffix > kPathSize) return false;
  char* next = temp;
  std::memcpy(next, target, folder);
  next += folder;
  *next++ = '.';
  std::memcpy(next, base, base_length);
  next += base_length;
  std::memcpy(next, kSuffix, sizeof kSuffix);
  return true;
}

// The permission bits a file created now gets: 0666 less the umask.
mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

Opening SysCreateOutput(const SysChar* name, SysFile& file) {
  Output.replacing = 0;
  // "", "dir/": no file can be made under such a name.
  if (*LastPart(name) == '\0') return Opening::kFailed;
  if (!FollowLinks(name, Output.target)) return Opening::kFailed;
  // Looked at through a descriptor, never by name again: what it is, and
  // that it may be written, as creating it would have required.
  struct stat earlier {};
  const int existing = OpenRetrying(Output.target, O_RDWR | O_NOCTTY);
  if (existing < 0 && errno != ENOENT) return Opening::kFailed;
  const bool had_earlier = existing >= 0;
  if (had_earlier) {
    if (fstat(existing, &earlier) != 0) {
      close(existing);
      return Opening::kFailed;
    }
    // A FIFO or a device is written as it is: it holds no earlier image.
    if (!S_ISREG(earlier.st_mode)) {
      file.fd = existing;
      return Opening::kOpened;
    }
    close(existing);
  }
  if (!TempName(Output.target, Output.temp)) return Opening::kNoNewFile;
  CatchEndingSignals();
  int fd;
  int error;
  {
    const EndingSignalsBlocked blocked;
    // O_EXCL: nothing planted there is written through. After a signal
    // mkstemp gives up with its template filled in, which is put back.
    const std::size_t letters = std::strlen(Output.temp) - 6;
    while ((fd = mkstemp(Output.temp)) < 0 && errno == EINTR) std::memcpy(Output.temp + letters, "XXXXXX", 6);
    error = errno;
    if (fd >= 0) Output.replacing = 1;
  }
  if (fd < 0) {
    // A missing folder is the system's own failure. A folder that takes no
    // new file, beside an earlier image that may be written: that image is
    // written in place.
    if (error == ENOENT || error == ENOTDIR) return Opening::kFailed;
    if (!had_earlier || (error != EACCES && error != EPERM)) return Opening::kNoNewFile;
    fd = OpenRetrying(Output.target, O_RDWR | O_NOCTTY | O_TRUNC);
    if (fd < 0) return Opening::kFailed;
    file.fd = fd;
    return Opening::kOpened;
  }
  // The owner where it may be kept (only root may give a file away); the
  // permission bits always, after it, as changing the owner may clear some.
  // An image that cannot have them is not made: it could take the name with
  // mkstemp's 0600 and lock out those who read the earlier one.
  if (had_earlier && (earlier.st_uid != geteuid() || earlier.st_gid != getegid())) {
    [[maybe_unused]] const int kept = fchown(fd, earlier.st_uid, earlier.st_gid);
  }
  file.fd = fd;
  if (fchmod(fd, had_earlier ? earlier.st_mode & 07777 : NewFileMode()) != 0) {
    SysDiscardOutput(file);
    return Opening::kNoNewFile;
  }
  return Opening::kOpened;
}

bool SysCommitOutput(SysFile& file) {
  bool done = CloseOnce(file.fd);
  if (!Output.replacing) return done;
  const EndingSignalsBlocked blocked;
  done = done && rename(Output.temp, Output.target) == 0;
  if (!done) unlink(Output.temp);
  Output.replacing = 0;
  return done;
}

bool SysWritesOutputDirectly(const SysFile&) { return !Output.replacing; }

void SysDiscardOutput(SysFile& file) {
  CloseOnce(file.fd);
  if (!Output.replacing) return;
  const EndingSignalsBlocked blocked;
  unlink(Output.temp);
  Output.replacing = 0;
}

// --- Mapped input ------------------------------------------------------------

namespace {

// A benchmark build's read path (CMake's READ_EVERY_INPUT) maps nothing.
#ifdef READ_EVERY_INPUT
constexpr bool kMapInputs = false;
#else
constexpr bool kMapInputs = true;
#endif

using posix::kMapThreshold;
using posix::kMapWindow;

// Mapping saves the copy only where the kernel maps the file's cache in
// 2 MiB pages, a fault for each. Where it holds the file in small pages it
// maps them 64 KiB per fault, which costs the kernel as much as copying
// them, and the CRC then reads them from memory rather than from the cache
// the copy leaves them in: up to a fifth slower than reading. A window with
// more faults than this came mostly in small pages...
constexpr long kSmallPageFaults = static_cast<long>(kMapWindow / (96 * 1024));
// ...and the part after it is read rather than mapped, twice as long after
// each such window in a row, up to this; then a window is mapped again, in
// case the cache holds the rest in large pages.
constexpr std::uint64_t kLongestRead = std::uint64_t{64} << 20;

long MinorFaults() {
  struct rusage usage {};
  return getrusage(RUSAGE_SELF, &usage) == 0 ? usage.ru_minflt : 0;
}

// What the bus-error handler reads: the one window mapped in the process,
// and what a fault in it writes. Lock-free atomics, the objects that a
// signal handler may read safely.
std::atomic<std::uintptr_t> WindowBegin{0};
std::atomic<std::uintptr_t> WindowEnd{0};
std::atomic<const char*> FaultText{nullptr};
std::atomic<std::size_t> FaultSize{0};
std::atomic<int> FaultStatus{0};
static_assert(std::atomic<std::uintptr_t>::is_always_lock_free && std::atomic<const char*>::is_always_lock_free &&
              std::atomic<std::size_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

// A page of the window that cannot be read raises SIGBUS. Only
// async-signal-safe calls here: the text was rendered before the window was
// mapped. A bus error anywhere else gets the default action.
void OnBusError(int, siginfo_t* info, void*) {
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  if (info->si_code > 0 && address >= WindowBegin.load() && address < WindowEnd.load()) {
    WriteAll(STDOUT_FILENO, FaultText.load(), FaultSize.load());
    _exit(FaultStatus.load());
  }
  signal(SIGBUS, SIG_DFL);
  raise(SIGBUS);  // delivered as the handler returns
}

}  // namespace

bool SysMappable(SysFile& file, std::uint64_t& size) {
  struct stat info {};
  if (!kMapInputs || fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  size = static_cast<std::uint64_t>(info.st_size);
  file.read_until = file.read_length = 0;
  return size >= kMapThreshold;
}

bool SysOnMapFault(const char* text, std::size_t size, int status) {
  FaultText = text;
  FaultSize = size;
  FaultStatus = status;
  struct sigaction action {};
  action.sa_sigaction = OnBusError;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  return sigaction(SIGBUS, &action, nullptr) == 0;
}

const std::uint8_t* SysMapWindow(SysFile& file, std::uint64_t offset, std::uint64_t remaining, std::size_t& size) {
  if (offset < file.read_until) return nullptr;
  size = remaining < kMapWindow ? static_cast<std::size_t>(remaining) : kMapWindow;
  void* window = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.fd, static_cast<off_t>(offset));
  if (window == MAP_FAILED) return nullptr;
  // Read once, front to back. Only advice: a refusal changes nothing.
  madvise(window, size, MADV_SEQUENTIAL);
  WindowBegin = reinterpret_cast<std::uintptr_t>(window);
  WindowEnd = WindowBegin + size;
  file.window_end = offset + size;
  file.faults_at_mapping = MinorFaults();
  return static_cast<const std::uint8_t*>(window);
}

// A window that stays mapped when munmap fails costs address space only.
void SysUnmapWindow(SysFile& file, const std::uint8_t* window, std::size_t size) {
  if (size == kMapWindow && MinorFaults() - file.faults_at_mapping > kSmallPageFaults) {
    file.read_length = file.read_length == 0 ? kMapWindow : std::min(2 * file.read_length, kLongestRead);
    file.read_until = file.window_end + file.read_length;
  } else {
    file.read_length = 0;
  }
  WindowBegin = WindowEnd = 0;
  munmap(const_cast<std::uint8_t*>(window), size);
}

std::ptrdiff_t SysReadAt(SysFile& file, std::uint8_t* buffer, std::size_t size, std::uint64_t offset) {
  for (;;) {
    const ssize_t got = pread(file.fd, buffer, size, static_cast<off_t>(offset));
    if (got >= 0 || errno != EINTR) return got;
  }
}

// --- Console -----------------------------------------------------------------

bool SysConsoleWrite(const char* bytes, std::size_t size) {
  return !StdoutWasClosed && WriteAll(STDOUT_FILENO, bytes, size);
}

bool SysConsoleIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

namespace {

bool NameIsOneOf(const char* name, std::initializer_list<const char*> names) {
  for (const char* candidate : names) {
    if (strcasecmp(name, candidate) == 0) return true;
  }
  return false;
}

// By the name nl_langinfo gives the locale's character set on glibc, musl
// and the BSDs. The C and POSIX locales (ASCII) are taken as UTF-8: a
// terminal is almost always UTF-8 today, and a locale left unset or not
// installed ends up there. Code page 866 shows the bytes as they are, and
// so does any other set: its Cyrillic would need a table of its own, or
// the C library's converters, which are shared modules that a static
// program would load together with the shared C library.
TerminalCharset CharsetNamed(const char* codeset) {
  if (NameIsOneOf(codeset, {"UTF-8", "UTF8"})) return TerminalCharset::kUtf8;
  if (NameIsOneOf(codeset, {"ANSI_X3.4-1968", "ASCII", "US-ASCII", "646"})) return TerminalCharset::kUtf8;
  return TerminalCharset::kCp866;
}

}  // namespace

// The tools' one look at the environment (LC_ALL, LC_CTYPE, LANG), for
// how a person's terminal shows text. The C locale is put back at once, so
// that nothing else the tools do can depend on it.
TerminalCharset SysTerminalCharset() {
  setlocale(LC_CTYPE, "");
  const TerminalCharset charset = CharsetNamed(nl_langinfo(CODESET));
  setlocale(LC_CTYPE, "C");
  return charset;
}

// A terminal here takes bytes: SysTerminalCharset() never says kUtf16.
bool SysTerminalWriteUtf16(const char16_t*, std::size_t) { return false; }
