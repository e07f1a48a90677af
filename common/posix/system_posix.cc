// The POSIX back end: files are descriptors, told apart by stat(2), and
// standard output is descriptor 1.
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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
