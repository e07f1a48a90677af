// The POSIX back end: files are descriptors, told apart by stat(2), large
// inputs are mapped with mmap(2), and standard output is descriptor 1.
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
#include <initializer_list>

#include "common/system.h"

// Block files and sumscan's input may be larger than 2 GiB: with a 32-bit
// off_t, open and fstat would refuse them (EOVERFLOW).
static_assert(sizeof(off_t) >= 8, "build with _FILE_OFFSET_BITS=64, as CMakeLists.txt does");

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

bool SameInode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

// POSIX lets a directory be opened for reading, and every read of it then
// fails; it is refused here like a missing file. FIFOs and devices are
// read like files.
bool SysOpenInput(const SysName& name, SysHandle& handle) {
  const int fd = open(name.c_str(), O_RDONLY);
  if (fd < 0) return false;
  struct stat info {};
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    close(fd);
    return false;
  }
  handle = fd;
  return true;
}

bool SysCreateOutput(const SysName& name, SysHandle& handle) {
  const int fd = open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) return false;
  handle = fd;
  return true;
}

std::ptrdiff_t SysRead(SysHandle handle, std::uint8_t* buffer, std::size_t size) {
  for (;;) {
    const ssize_t got = read(handle, buffer, size);
    if (got >= 0 || errno != EINTR) return got;
  }
}

bool SysWrite(SysHandle handle, const std::uint8_t* bytes, std::size_t size) { return WriteAll(handle, bytes, size); }

bool SysClose(SysHandle handle) { return close(handle) == 0; }

bool SysSameFile(SysHandle a, SysHandle b) {
  struct stat ia {}, ib {};
  return fstat(a, &ia) == 0 && fstat(b, &ib) == 0 && SameInode(ia, ib);
}

// Only a missing file is surely another one; any other failure to look the
// name up (no access, a loop of links) cannot rule it out.
bool SysMayNameFile(const SysName& name, SysHandle handle) {
  struct stat by_name {}, open_file {};
  if (stat(name.c_str(), &by_name) != 0) return errno != ENOENT;
  if (fstat(handle, &open_file) != 0) return true;
  return SameInode(by_name, open_file);
}

bool SysNamesSameFile(const SysName& a, const SysName& b) {
  struct stat ia {}, ib {};
  return stat(a.c_str(), &ia) == 0 && stat(b.c_str(), &ib) == 0 && SameInode(ia, ib);
}

// --- Mapped input ------------------------------------------------------------

namespace {

// A benchmark build's read path (CMake's READ_EVERY_INPUT) maps nothing.
#ifdef READ_EVERY_INPUT
constexpr bool kMapInputs = false;
#else
constexpr bool kMapInputs = true;
#endif

// From 256 KiB on a mapped file takes less time than reading it (15 % less
// at 256 KiB, 22 % at 512 KiB): the reads fault in as many pages of
// sumscan's buffer and copy every byte. Below it the two were no further
// apart than runs of one build.
constexpr std::uint64_t kMapThreshold = std::uint64_t{256} << 10;

// 4 MiB windows: from 2 to 16 MiB all took the same time where the file
// cache holds large pages, larger ones were slower where it holds small
// ones (the kernel's bookkeeping for a window no longer stays in the CPU's
// caches until the window is unmapped), and the window is most of the
// process's memory. A multiple of 2 MiB, so that the kernel can map whole
// 2 MiB pages of the cache.
constexpr std::size_t kMapWindow = std::size_t{4} << 20;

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

// The input being mapped: where its windows are read instead until, and
// how long the last such part was; where the window mapped now ends, and
// the faults the process had taken by the time it was mapped.
std::uint64_t ReadUntil = 0;
std::uint64_t ReadLength = 0;
std::uint64_t WindowEndOffset = 0;
long FaultsAtMapping = 0;

long MinorFaults() {
  struct rusage usage {};
  return getrusage(RUSAGE_SELF, &usage) == 0 ? usage.ru_minflt : 0;
}

// What the bus-error handler reads: lock-free atomics, the objects that a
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

bool SysMappable(SysHandle handle, std::uint64_t& size) {
  struct stat info {};
  if (!kMapInputs || fstat(handle, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  size = static_cast<std::uint64_t>(info.st_size);
  ReadUntil = ReadLength = 0;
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

const std::uint8_t* SysMapWindow(SysHandle handle, std::uint64_t offset, std::uint64_t remaining, std::size_t& size) {
  if (offset < ReadUntil) return nullptr;
  size = remaining < kMapWindow ? static_cast<std::size_t>(remaining) : kMapWindow;
  void* window = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, handle, static_cast<off_t>(offset));
  if (window == MAP_FAILED) return nullptr;
  // Read once, front to back. Only advice: a refusal changes nothing.
  madvise(window, size, MADV_SEQUENTIAL);
  WindowBegin = reinterpret_cast<std::uintptr_t>(window);
  WindowEnd = WindowBegin + size;
  WindowEndOffset = offset + size;
  FaultsAtMapping = MinorFaults();
  return static_cast<const std::uint8_t*>(window);
}

// A window that stays mapped when munmap fails costs address space only.
void SysUnmapWindow(const std::uint8_t* window, std::size_t size) {
  if (size == kMapWindow && MinorFaults() - FaultsAtMapping > kSmallPageFaults) {
    ReadLength = ReadLength == 0 ? kMapWindow : std::min(2 * ReadLength, kLongestRead);
    ReadUntil = WindowEndOffset + ReadLength;
  } else {
    ReadLength = 0;
  }
  WindowBegin = WindowEnd = 0;
  munmap(const_cast<std::uint8_t*>(window), size);
}

std::ptrdiff_t SysReadAt(SysHandle handle, std::uint8_t* buffer, std::size_t size, std::uint64_t offset) {
  for (;;) {
    const ssize_t got = pread(handle, buffer, size, static_cast<off_t>(offset));
    if (got >= 0 || errno != EINTR) return got;
  }
}

// --- Console -----------------------------------------------------------------

bool SysConsoleWrite(const char* bytes, std::size_t size) { return WriteAll(STDOUT_FILENO, bytes, size); }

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
