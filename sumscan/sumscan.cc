// sumscan: prints the CRC-16/XMODEM check word of one file as "CRC = XXXX",
// with no newline after it.
#include <cstdint>
#include <cstdio>

#include "common/cp866.h"
#include "common/file_name.h"
#include "common/input_file.h"
#include "sumscan/crc16.h"

namespace {

enum ExitStatus : int {
  kPrinted = 0,       // the check word was printed
  kUsage = 1,         // wrong number of arguments
  kCannotOpen = 2,    // the input file could not be opened
  kInputOutputFailed = 3,  // the input could not be read, or the result not written
};

// The file is read in chunks of this size; memory stays the same for any
// file size. 1 MiB: each read call costs microseconds of its own, so fewer
// and larger reads take less time in the kernel than 128 KiB ones, and a
// chunk still fits the L2 cache it is copied into, where the CRC reads it.
constexpr std::size_t kChunkSize = 1024 * 1024;

constexpr cp866::Text kCannotOpenText{u8"Не могу открыть файл %s"};
constexpr cp866::Text kCannotReadText{u8"не могу прочитать файл %s"};
// The usage text: eight lines, the first with a blank before its newline.
constexpr cp866::Text kUsageText{
    u8"\nФормат командной строки - \n"
    u8"  sumscan.exe fileName\n"
    u8"   где\n"
    u8"     fileName - название входного файла,\n"
    u8"                для которого подсчитывается\n"
    u8"                слово CRC по стандартному\n"
    u8"                алгоритму\n"
    u8"\n"};

void Usage() { std::printf("%s", kUsageText.c_str()); }

}  // namespace

// The name as the console gives it: UTF-16 on Windows (wmain, linked with
// -municode), bytes elsewhere. Neither expands wildcards.
#if defined(_WIN32)
int wmain(int argc, wchar_t* argv[]) {
#else
int main(int argc, char* argv[]) {
#endif
  if (argc != 2) {
    Usage();
    return kUsage;
  }
  // Used whole, however long: the name is never copied into a fixed buffer.
  const SysChar* fName = argv[1];
  std::FILE* in = OpenInputFile(fName);
  if (in == nullptr) {
    std::printf(kCannotOpenText.c_str(), NameForMessages(fName));
    return kCannotOpen;
  }

  // The chunks are read straight into this buffer, not through a stream
  // buffer and then copied.
  std::setvbuf(in, nullptr, _IONBF, 0);
  static std::uint8_t buffer[kChunkSize];
  std::uint16_t Result = 0;
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) Result = Crc16(Result, buffer, got);
  // A check word over part of a file would be a wrong result.
  const bool readFailed = std::ferror(in) != 0;
  std::fclose(in);
  if (readFailed) {
    std::printf(kCannotReadText.c_str(), NameForMessages(fName));
    return kInputOutputFailed;
  }

  std::printf("CRC = %4.4X", Result);
  // A full disk or a closed standard output must not pass as success.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) return kInputOutputFailed;
  return kPrinted;
}
