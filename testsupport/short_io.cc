// A library for LD_PRELOAD that makes a tool's reads and writes of regular
// files short, as FUSE, NFS and a signal may: each read(2) or write(2) of
// more than one byte is passed on with half its count, rounded up, and at
// most kMostBytes, so that a tool must go on where each call stopped. SHORT_IO names the calls made
// short ("read", "write" or "read,write"); SHORT_IO_LOG, when set, names a
// file that gets, at exit, how many calls were made short, from which a
// test knows that the library was loaded at all. Linux only.
// The C library's checked read() is an inline definition of its own.
#undef _FORTIFY_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Prime, so that the calls end at every offset within the tools' buffers
// and the CRC kernels' blocks.
constexpr std::size_t kMostBytes = 1021;

std::atomic<unsigned long> shortened{0};

bool Shortens(const char* call) {
  const char* calls = std::getenv("SHORT_IO");
  return calls != nullptr && std::strstr(calls, call) != nullptr;
}

bool IsRegular(int fd) {
  struct stat info {};
  return fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

std::size_t Count(const char* call, int fd, std::size_t count) {
  if (count <= 1 || !Shortens(call) || !IsRegular(fd)) return count;
  ++shortened;
  const std::size_t half = (count + 1) / 2;
  return half < kMostBytes ? half : kMostBytes;
}

template <class Function>
Function* Next(const char* name) {
  return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

// Written with the C library's own calls, which this library does not
// shorten, after everything the tool wrote.
struct Log {
  ~Log() {
    const char* name = std::getenv("SHORT_IO_LOG");
    if (name == nullptr) return;
    const int fd = open(name, O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0) return;
    char line[32];
    const int length = std::snprintf(line, sizeof line, "%lu\n", shortened.load());
    if (length > 0) Next<ssize_t(int, const void*, std::size_t)>("write")(fd, line, static_cast<std::size_t>(length));
    close(fd);
  }
} log_at_exit;

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, std::size_t count) {
  static auto* const next = Next<ssize_t(int, void*, std::size_t)>("read");
  return next(fd, buffer, Count("read", fd, count));
}

extern "C" ssize_t write(int fd, const void* bytes, std::size_t count) {
  static auto* const next = Next<ssize_t(int, const void*, std::size_t)>("write");
  return next(fd, bytes, Count("write", fd, count));
}
