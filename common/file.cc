// No allocation: open files take places in one fixed table, enough for the
// configuration, the output and one block at a time.
#include "common/file.h"

namespace {

constexpr int kMaxOpenFiles = 4;
File OpenFiles[kMaxOpenFiles];

File* FreePlace() {
  for (File& file : OpenFiles) {
    if (!file.in_use) return &file;
  }
  return nullptr;
}

File* Take(File* file, bool writing) {
  file->in_use = true;
  file->writing = writing;
  file->at_end = false;
  file->read_failed = false;
  SysFileId id{};
  file->sized = !writing && SysIdentify(file->sys, id) && id.size > 0;
  file->left = file->sized ? id.size : 0;
  file->mapping = false;
  file->window = nullptr;
  // Reading starts with nothing buffered; writing with the whole buffer free.
  file->next = file->buffer;
  file->end = writing ? file->buffer + kFileBufferSize : file->buffer;
  return file;
}

// How much the next read may ask for: `capacity`, or less near the size a
// regular file had when opened.
std::size_t ReadSize(const File* file, std::size_t capacity) {
  return file->sized && file->left < capacity ? static_cast<std::size_t>(file->left) : capacity;
}

// True when a read call's result `got` ended the input: its end (0), an
// error (-1), or the size it had when opened reached. An end before that
// size is a failure: the file was cut short. All are final: no further
// read call is made.
bool EndsInput(File* file, std::ptrdiff_t got) {
  if (got > 0) {
    if (!file->sized) return false;
    file->left -= static_cast<std::uint64_t>(got);
    return false;
  }
  file->at_end = true;
  file->read_failed = got < 0 || (file->sized && file->left > 0);
  return true;
}

// After the bytes of `got` were handed out: a regular file read to its size
// is at its end, and nothing appended since is read.
void EndAtSize(File* file) {
  if (file->sized && file->left == 0) file->at_end = true;
}

// The window handed out last is done with once the next span is asked for.
void UnmapLastWindow(File* file) {
  if constexpr (kSysMapsInputs) {
    if (file->window == nullptr) return;
    SysUnmapWindow(file->sys, file->window, file->window_size);
    file->window = nullptr;
  }
}

}  // namespace

// Opens `name` by `open` into a free place, saying in `why` what came of it.
template <class OpenCall>
File* OpenInPlace(const FileName& name, Opening* why, bool writing, OpenCall open) {
  Opening opening = Opening::kFailed;
  File* file = FreePlace();
  if (!name.decoded()) {
    opening = Opening::kUndecodable;
  } else if (file != nullptr) {
    file->sys = {};
    opening = open(name.c_str(), file->sys);
  }
  if (why != nullptr) *why = opening;
  return opening == Opening::kOpened ? Take(file, writing) : nullptr;
}

File* OpenInput(const FileName& name, Opening* why) { return OpenInPlace(name, why, false, SysOpenInput); }

File* CreateOutput(const FileName& name, Opening* why) { return OpenInPlace(name, why, true, SysCreateOutput); }

int RefillAndRead(File* file) {
  if (file->at_end) return -1;
  const std::ptrdiff_t got = SysRead(file->sys, file->buffer, ReadSize(file, kFileBufferSize));
  if (EndsInput(file, got)) return -1;
  EndAtSize(file);
  file->next = file->buffer;
  file->end = file->buffer + got;
  return *file->next++;
}

bool FlushAndWrite(File* file, std::uint8_t byte) {
  const bool written = SysWrite(file->sys, file->buffer, kFileBufferSize);
  file->next = file->buffer;
  if (!written) return false;
  *file->next++ = byte;
  return true;
}

bool ReadFailed(const File* file) { return file->read_failed; }

void AllowMapping(File* file, const console::Message& fault, const SysChar* name, int fault_status) {
  // Rendered now: the handler that writes it may use no console.
  static char text[8192];
  const std::size_t size = console::Render(text, sizeof text, fault, name);
  file->map_offset = 0;
  if constexpr (kSysMapsInputs) {
    // The windows go no further than the size at opening (`left`), whatever
    // the file's size is by now.
    std::uint64_t now = 0;
    file->mapping = file->sized && size <= sizeof text && SysMappable(file->sys, now) &&
                    SysOnMapFault(text, size, fault_status);
  }
}

Span NextSpan(File* file, std::uint8_t* buffer, std::size_t capacity) {
  UnmapLastWindow(file);
  if (file->at_end) return {buffer, 0};
  std::ptrdiff_t got = 0;
  if (!kSysMapsInputs || !file->mapping) {
    got = SysRead(file->sys, buffer, ReadSize(file, capacity));
  } else if constexpr (kSysMapsInputs) {
    std::size_t size = 0;
    file->window = SysMapWindow(file->sys, file->map_offset, file->left, size);
    if (file->window != nullptr) {
      file->window_size = size;
      file->map_offset += size;
      EndsInput(file, static_cast<std::ptrdiff_t>(size));
      EndAtSize(file);
      return {file->window, size};
    }
    // Not mapped: this part is read, no further than the windows would go.
    got = SysReadAt(file->sys, buffer, ReadSize(file, capacity), file->map_offset);
    if (got > 0) file->map_offset += static_cast<std::uint64_t>(got);
  }
  if (EndsInput(file, got)) return {buffer, 0};
  EndAtSize(file);
  return {buffer, static_cast<std::size_t>(got)};
}

namespace {

void Release(File* file) {
  file->in_use = false;
  file->next = file->end = nullptr;
}

}  // namespace

bool Close(File* file) {
  UnmapLastWindow(file);
  const bool closed = SysClose(file->sys);
  Release(file);
  return closed;
}

bool CommitOutput(File* file) {
  const auto pending = static_cast<std::size_t>(file->next - file->buffer);
  const bool flushed = pending == 0 || SysWrite(file->sys, file->buffer, pending);
  bool committed = false;
  if (flushed) {
    committed = SysCommitOutput(file->sys);
  } else {
    SysDiscardOutput(file->sys);
  }
  Release(file);
  return committed;
}

// An output written directly (a FIFO, a file in a folder that takes no new
// file) gets what is still buffered, every byte of the run, as a failed run
// always wrote them; a new file is removed with what it holds.
void DiscardOutput(File* file) {
  const auto pending = static_cast<std::size_t>(file->next - file->buffer);
  if (pending > 0 && SysWritesOutputDirectly(file->sys)) SysWrite(file->sys, file->buffer, pending);
  SysDiscardOutput(file->sys);
  Release(file);
}

bool Identify(File* file, SysFileId& id) { return SysIdentify(file->sys, id); }

bool IsSameFile(const File* a, const File* b) { return SysSameFile(a->sys, b->sys); }

bool MayNameOpenFile(const FileName& name, const File* file) { return SysMayNameFile(name.c_str(), file->sys); }

bool NamesSameFile(const FileName& a, const FileName& b) { return SysNamesSameFile(a.c_str(), b.c_str()); }
