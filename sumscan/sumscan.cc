// sumscan: prints the CRC-16/XMODEM check word of one file as "CRC = XXXX",
// with no newline after it.
#include <cstddef>
#include <cstdint>

#include "common/console.h"
#include "common/entry.h"
#include "common/file.h"
#include "crc16/crc16.h"
#include "sumscan/messages.h"

namespace {

enum ExitStatus : int {
  kPrinted = 0,       // the check word was printed, or the usage text asked for
  kUsage = 1,         // wrong number of arguments
  kCannotOpen = 2,    // the input file could not be opened
  kInputOutputFailed = 3,  // the input could not be read, or the result not written
};

// A file that is not mapped is read in chunks of the back end's size
// (sys_types.h): memory stays the same for any file size.
constexpr std::size_t kChunkSize = kReadChunkSize;

void Usage() { console::Print(messages::kUsage); }

}  // namespace

// The name is the system's: bytes on POSIX, UTF-16 on Windows. No wildcard
// is expanded.
int ToolMain(int argc, SysChar* argv[]) {
  if (argc != 2) {
    Usage();
    return kUsage;
  }
  // Used whole, however long: the name is never copied into a fixed buffer.
  const SysChar* fName = argv[1];
  Opening opening = Opening::kFailed;
  File* in = OpenInput(FileName(fName), &opening);
  // Help asked for, and no file of that name.
  if (in == nullptr && IsHelpSwitch(fName)) {
    Usage();
    return kPrinted;
  }
  if (in == nullptr) {
    console::Print(messages::kCannotOpen, fName);
    // Where DOS and Windows refuse devices, a name such as AUX exists: say why.
    if (opening == Opening::kDevice) console::Print(messages::kIsDevice);
    return kCannotOpen;
  }

  // A large file may be mapped rather than read. Its pages then come in as
  // the CRC reaches them, where no read call can report a failure, so a
  // page that cannot be read ends the process at once, printing what a
  // failed read prints.
  AllowMapping(in, messages::kCannotRead, fName, kInputOutputFailed);

  static std::uint8_t buffer[kChunkSize];
  std::uint16_t Result = 0;
  for (Span span; (span = NextSpan(in, buffer, sizeof buffer)).size > 0;) Result = Crc16(Result, span.data, span.size);
  // A check word over part of a file would be a wrong result.
  const bool readFailed = ReadFailed(in);
  Close(in);
  if (readFailed) {
    console::Print(messages::kCannotRead, fName);
    return kInputOutputFailed;
  }

  console::Print(messages::kCheckWord, Result);
  // A full disk or a closed standard output must not pass as success.
  if (!console::Flush()) return kInputOutputFailed;
  return kPrinted;
}
