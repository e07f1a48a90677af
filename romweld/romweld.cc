// romweld: reads "romweld.ini" in three passes (output name, hidden area,
// blocks), with one more look between the second and the third, and again
// after the third, to make sure the output is none of the files it reads.
// It writes the image in one pass, in address order, one byte per call,
// never seeking and never holding the image in memory, to a new file that
// takes the output's name only when the image is whole.
#include "romweld/romweld.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "common/console.h"
#include "common/file.h"
#include "common/text_file.h"
#include "romweld/messages.h"
#include "romweld/near_miss.h"

namespace {

constexpr std::int64_t kImageSize = 0x10000;
constexpr std::uint8_t kFillByte = 0xFF;
// Line buffer limit of every pass, terminator included: longer lines arrive
// in pieces of kIniLineLimit - 1 characters.
constexpr int kIniLineLimit = 128;

// Program state. Addresses are 64-bit: a block file may be longer than
// 2 GiB, and the current address counts every byte written.
constexpr char IniFileName[12] = "romweld.ini";
char OutFileName[256];
// The output name's line went on past its first piece: the name is cut,
// and no file is created under what is left of it. One with a NUL byte
// would be cut there by the system: it is refused too.
bool OutNameCut;
bool OutNameHasNul;
char IniStr[256];
TextFile IniFile;
// Every pass must read the file the first one read: the same regular file,
// of the same size, checked as each pass opens it, and the same bytes: the
// hidden-area pass holds what the first pass read to its own, and the
// checks of the output before and after the block pass hold the whole file
// to it. Edited, replaced or cut meanwhile, romweld.ini could describe an
// image that neither version of it asks for.
SysFileId IniId;
ByteDigest FirstPassDigest;  // the bytes the output-name pass read
ByteDigest IniDigest;        // the whole file, as the hidden-area pass read it
// How romweld.ini spells names beyond ASCII, known once a pass has read the
// whole file; on Windows the names are decoded by it.
TextEncoding IniTextEncoding;
bool IniEncodingFound;
std::int64_t HideBegin;
std::int64_t HideEnd;
std::uint8_t HideProgram;
std::uint8_t Err;
// Where the hidden-area keyword lines that counted begin in the text
// (LineStart), and the one the block pass reports when the area cannot
// work: one keyword without the other, or a begin above the end.
constexpr std::uint64_t kNoLine = ~std::uint64_t{0};
std::uint64_t HideBeginLine;
std::uint64_t HideEndLine;
std::uint64_t HideWarningLine;
// The block pass reports the first line that another encoding wrote, once.
bool MixedReported;

std::int64_t Adr;
std::int64_t AdrBinFile;
std::int64_t Size;
std::uint8_t BlockNameExpected;
File* BinOut;
File* BinIn;
std::uint8_t tmpByte;
std::uint8_t* const BytePnt = &tmpByte;
// Set by every fault after which the image differs from what the
// configuration asks for; it turns the final status into kImageIncomplete.
bool ImageIncomplete;

void ResetState() {
  std::memset(OutFileName, 0, sizeof OutFileName);
  OutNameCut = OutNameHasNul = false;
  HideBeginLine = HideEndLine = HideWarningLine = kNoLine;
  MixedReported = false;
  std::memset(IniStr, 0, sizeof IniStr);
  IniFile = {};
  IniId = {};
  FirstPassDigest = IniDigest = {};
  IniTextEncoding = TextEncoding::kCp866;
  IniEncodingFound = false;
  HideBegin = HideEnd = 0;
  HideProgram = Err = 0;
  Adr = AdrBinFile = Size = 0;
  BlockNameExpected = 0;
  BinOut = BinIn = nullptr;
  tmpByte = 0;
  ImageIncomplete = false;
}

// Text of romweld.ini for messages and names: its lines, and its own name.
EncodedText Ini(const char* bytes) { return {bytes, IniTextEncoding}; }

// --- Configuration file: DOS text-mode reading ---------------------------

// Opens "romweld.ini" for reading; the text-mode translation is the line
// reader's, the same on every system.
bool OpenIni() { return OpenText(IniFile, FileName(Ini(IniFileName))); }

void ReportIniReadError() { console::Print(messages::kCannotReadOnNewLine, Ini(IniFileName)); }

// The first pass's opening, saying so when it fails. A pipe or a device
// would give each later pass other bytes, or none: it is refused like a
// file that cannot be opened, saying why.
bool OpenFirstIni() {
  if (!OpenIni()) {
    console::Print(messages::kCannotOpen, Ini(IniFileName));
    return false;
  }
  if (Identify(IniFile.file, IniId)) return true;
  CloseText(IniFile);
  console::Print(messages::kCannotOpen, Ini(IniFileName));
  console::Print(messages::kNotRegularFile);
  return false;
}

// A later pass's opening: the file must be the one the first pass read,
// which is said here when it is not. A file that does not open is left to
// the pass to report.
enum class IniOpen { kOpened, kCannotOpen, kChanged };

IniOpen OpenIniAgain() {
  if (!OpenIni()) return IniOpen::kCannotOpen;
  // Found by the hidden-area pass; the passes after it need not look.
  if (IniEncodingFound) KnowEncoding(IniFile, IniTextEncoding);
  SysFileId id{};
  if (Identify(IniFile.file, id) && id == IniId) return IniOpen::kOpened;
  CloseText(IniFile);
  ReportIniReadError();
  return IniOpen::kChanged;
}

// Whether a pass that read the whole file read what the hidden-area pass
// did; said when it did not.
bool IniReadAsBefore() {
  if (DigestOf(IniFile) == IniDigest) return true;
  ReportIniReadError();
  return false;
}

// Reads at most kIniLineLimit - 1 characters, up to and including the
// newline, into IniStr. At the end of the file IniStr is left empty.
LineRead ReadIniLine() { return ReadLine(IniFile, IniStr, kIniLineLimit); }

// A line taken as a value loses its newline; a last line or a piece of a
// long line has none and is taken whole.
void RemoveLineEnd() {
  const std::size_t length = std::strlen(IniStr);
  if (length > 0 && IniStr[length - 1] == '\n') IniStr[length - 1] = '\0';
}

// A name is a whole line. When its line goes on past its first piece with
// more than its newline, the name in IniStr is cut; the rest of the line is
// read here, as part of the refused name, not as further lines. A name of
// exactly kIniLineLimit - 1 characters is whole.
LineRead ReadNameRest(bool& cut) { return SkipRestOfLine(IniFile, cut); }

// "Ошибка в строке <where>:", then the line as it now stands.
void ReportLineError(const char* where) { console::Print(messages::kLineError, Ini(where), Ini(IniStr)); }

// A malformed line as the user wrote it: NUL bytes, which would end it
// for the message, are left out.
void ReportMalformedLine() {
  if (!LineHoldsNul(IniFile)) {
    ReportLineError(IniFileName);
    return;
  }
  static char shown[sizeof IniStr];
  std::size_t length = 0;
  for (int i = 0; i < LineLength(IniFile); ++i) {
    if (IniStr[i] != '\0') shown[length++] = IniStr[i];
  }
  shown[length] = '\0';
  console::Print(messages::kLineError, Ini(IniFileName), Ini(shown));
}

// Why the back end could not open a file, where the system would not say.
const console::Message* ReasonFor(Opening opening) {
  switch (opening) {
    case Opening::kDevice:
      return &messages::kIsDevice;
    case Opening::kNoNewFile:
      return &messages::kNoNewFileBeside;
    case Opening::kUndecodable:
      return &messages::kNameUndecodable;
    case Opening::kOpened:
    case Opening::kFailed:
      break;
  }
  return nullptr;
}

// A name cut at the line limit, shown in a message: in UTF-8 the cut may
// fall inside a character, whose first bytes are then left out, so that
// the message shows only whole characters.
void EndAtCharacter(char* name) {
  if (IniTextEncoding != TextEncoding::kUtf8) return;
  std::size_t length = std::strlen(name);
  std::size_t lead = length;
  while (lead > 0 && (static_cast<unsigned char>(name[lead - 1]) & 0xC0) == 0x80) --lead;
  if (lead == 0) return;
  const auto first = static_cast<unsigned char>(name[lead - 1]);
  const std::size_t size = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
  if (length - (lead - 1) < size) name[lead - 1] = '\0';
}

// "Не могу открыть файл <name>", then why, where the reason is ours.
void ReportCannotOpen(const char* name, const console::Message* reason) {
  console::Print(messages::kCannotOpen, Ini(name));
  if (reason != nullptr) console::Print(*reason);
}

// --- Address notation ------------------------------------------------------

// ASCII only: bytes of 0x80 and above are never hex digits, and no locale
// is consulted.
bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Converts "XXXXh" (four hex digits, then h or H) and returns 0..65535, or
// 0 with Err set to 1. The text is changed where later messages show it: it
// is cut after its fifth character, and the letters it got past are put in
// upper case.
std::int32_t HexStrToInt(char* HexStr) {
  Err = 0;
  if (std::strlen(HexStr) > 5) HexStr[5] = '\0';
  if (std::strlen(HexStr) < 5 || (HexStr[4] != 'h' && HexStr[4] != 'H')) {
    Err = 1;
    return 0;
  }
  std::uint8_t digits[4];
  for (int i = 0; i < 4; ++i) {
    const char c = HexStr[i];
    if (!IsHexDigit(c)) {
      Err = 1;
      return 0;
    }
    std::uint8_t tmpH;
    if (c > '9') {
      HexStr[i] = static_cast<char>(c >= 'a' ? c - ('a' - 'A') : c);
      tmpH = static_cast<std::uint8_t>(HexStr[i] - 55);
    } else {
      tmpH = static_cast<std::uint8_t>(c - 48);
    }
    digits[i] = tmpH;
  }
  const std::uint8_t H1 = digits[0], H2 = digits[1], H3 = digits[2], H4 = digits[3];
  const auto result = static_cast<std::uint16_t>(H1 * 4096 + H2 * 256 + H3 * 16 + H4);
  return result;
}

// --- Output-name pass ------------------------------------------------------

// Returns 1 when "OUTNAME:" and its value line were found. A keyword line
// that is the last line reads as if an empty line followed it.
std::uint8_t GetOutFileName() {
  if (!OpenFirstIni()) return 0;
  std::uint8_t Result = 0;
  for (;;) {
    LineRead read = ReadIniLine();
    if (read == LineRead::kLine && std::strcmp(IniStr, "OUTNAME:\n") == 0) {
      read = ReadIniLine();
      OutNameHasNul = read == LineRead::kLine && LineHoldsNul(IniFile);
      if (read != LineRead::kReadError) read = ReadNameRest(OutNameCut);
      if (read != LineRead::kReadError) {
        RemoveLineEnd();
        std::strcpy(OutFileName, IniStr);
        Result = 1;
        break;
      }
    }
    if (read == LineRead::kReadError) ReportIniReadError();
    if (read != LineRead::kLine) break;
  }
  FirstPassDigest = DigestOf(IniFile);
  CloseText(IniFile);
  return Result;
}

// --- Hidden-area pass --------------------------------------------------------

// Reads the value line after a hidden-area keyword into `value`. A missing
// or malformed value is reported, since silently taking 0 would blank the
// image from 0000h.
bool ReadHideValue(std::int64_t& value) {
  if (ReadIniLine() == LineRead::kReadError) {
    ReportIniReadError();
    return false;
  }
  RemoveLineEnd();
  value = HexStrToInt(IniStr);
  if (Err == 1) {
    ReportLineError(IniFileName);
    return false;
  }
  return true;
}

// Sets HideBegin, HideEnd and HideProgram. Returns 1, or 0 after a reported
// failure, in which case no image may be written.
std::uint8_t GetHide() {
  switch (OpenIniAgain()) {
    case IniOpen::kCannotOpen:
      console::Print(messages::kCannotOpen, Ini(IniFileName));
      return 0;
    case IniOpen::kChanged:
      return 0;
    case IniOpen::kOpened:
      break;
  }
  MarkDigestAt(IniFile, FirstPassDigest.length);
  std::uint8_t BeginDecoded = 0;
  std::uint8_t EndDecoded = 0;
  std::uint8_t Result = 1;
  for (;;) {
    const LineRead read = ReadIniLine();
    if (read == LineRead::kReadError) {
      ReportIniReadError();
      Result = 0;
      break;
    }
    if (read == LineRead::kEnd) {
      // This pass reads the whole file: what the others read is held to it.
      IniDigest = DigestOf(IniFile);
      if (!(DigestAtMark(IniFile) == FirstPassDigest)) {
        ReportIniReadError();
        Result = 0;
      }
      break;
    }
    if (BeginDecoded == 0 && std::strcmp(IniStr, "HideAreaBegin:\n") == 0) {
      HideBeginLine = LineStart(IniFile);
      if (!ReadHideValue(HideBegin)) {
        Result = 0;
        break;
      }
      BeginDecoded = 1;
    }
    // The buffer may now hold the value line; having lost its newline, it
    // can never match here.
    if (EndDecoded == 0 && std::strcmp(IniStr, "HideAreaEnd:\n") == 0) {
      HideEndLine = LineStart(IniFile);
      if (!ReadHideValue(HideEnd)) {
        Result = 0;
        break;
      }
      EndDecoded = 1;
    }
  }
  CloseText(IniFile);
  HideProgram = (BeginDecoded == 1 && EndDecoded == 1) ? 1 : 0;
  // An area that blanks nothing: a keyword without the other, or a begin
  // above the end. It stays as described; the block pass says so.
  if (BeginDecoded != EndDecoded) HideWarningLine = BeginDecoded == 1 ? HideBeginLine : HideEndLine;
  if (HideProgram == 1 && HideBegin > HideEnd) HideWarningLine = HideBeginLine;
  return Result;
}

// --- Block pass ----------------------------------------------------------------

void ReportWriteFailure() {
  console::Print(messages::kCannotWrite, Ini(OutFileName));
  ImageIncomplete = true;
}

// Writes Size bytes of 0xFF. A failed write is reported and ends this fill.
void Fill() {
  *BytePnt = kFillByte;
  while (Size > 0) {
    if (!WriteByte(BinOut, *BytePnt)) {
      ReportWriteFailure();
      return;
    }
    ++Adr;
    --Size;
  }
}

// Copies the open block file to the output, 0xFF inside the hidden area. A
// failed write ends this block only. Returns false after a read error.
bool CopyBlock() {
  for (;;) {
    const int c = ReadByte(BinIn);
    if (c < 0) return !ReadFailed(BinIn);
    *BytePnt = static_cast<std::uint8_t>(c);
    if (HideProgram == 1 && HideBegin <= Adr && Adr <= HideEnd) *BytePnt = kFillByte;
    if (!WriteByte(BinOut, *BytePnt)) {
      ReportWriteFailure();
      return true;
    }
    ++Adr;
  }
}

// Handles the line after a valid "AT " line: the block's file name. Returns
// false when the block pass must stop.
bool PlaceBlock() {
  if (Adr > AdrBinFile) {
    console::Print(messages::kAddressError);
    ImageIncomplete = true;
    return false;
  }
  Size = AdrBinFile - Adr;
  Fill();
  BlockNameExpected = 0;
  const bool nul = LineHoldsNul(IniFile);
  bool cut = false;
  if (ReadNameRest(cut) == LineRead::kReadError) {
    ReportIniReadError();
    ImageIncomplete = true;
    return false;
  }
  RemoveLineEnd();
  // A cut name, or one that a NUL byte would cut, is refused with its
  // reason, as is the image itself, which read back as it is written would
  // never end.
  const console::Message* reason = cut ? &messages::kNameTooLong : nul ? &messages::kNameHoldsNul : nullptr;
  if (cut) EndAtCharacter(IniStr);
  Opening opening = Opening::kFailed;
  BinIn = reason != nullptr ? nullptr : OpenInput(FileName(Ini(IniStr)), &opening);
  if (reason == nullptr) reason = ReasonFor(opening);
  if (BinIn != nullptr && IsSameFile(BinIn, BinOut)) {
    Close(BinIn);
    BinIn = nullptr;
  }
  if (BinIn == nullptr) {
    ReportCannotOpen(IniStr, reason);
    ImageIncomplete = true;
    return false;
  }
  const bool copied = CopyBlock();
  Close(BinIn);
  BinIn = nullptr;
  if (!copied) {
    console::Print(messages::kCannotReadOnNewLine, Ini(IniStr));
    ImageIncomplete = true;
  }
  return copied;
}

// What a line read while no block name is pending is. Only lines that begin
// with an upper-case "A" are entries; a keyword or an entry typed almost
// right is told apart so that it can be reported (near_miss.h).
enum class EntryLine { kOther, kNearMiss, kNotAnAtLine, kBadAddress, kAtLine };

// Converts the address of an "AT " line into `address`, changing IniStr as
// HexStrToInt does.
EntryLine ReadEntryLine(std::int32_t& address) {
  if (IniStr[0] != 'A') return EntryLine::kOther;
  if (std::strncmp(IniStr, "AT ", 3) != 0) return EntryLine::kNotAnAtLine;
  address = HexStrToInt(IniStr + 3);
  return Err == 1 ? EntryLine::kBadAddress : EntryLine::kAtLine;
}

// A line of another encoding, a hidden area that cannot work: reported on
// the line where it shows, once, as a malformed line.
bool IsLineToReport() {
  if (LineStart(IniFile) == HideWarningLine) return true;
  if (MixedReported || !LineLooksMixed(IniFile)) return false;
  MixedReported = true;
  return true;
}

void HandleEntryLine() {
  const bool report = IsLineToReport();
  std::int32_t address = 0;
  EntryLine entry = ReadEntryLine(address);
  if (entry == EntryLine::kOther && IsNearMiss(IniStr, IniTextEncoding)) entry = EntryLine::kNearMiss;
  switch (entry) {
    case EntryLine::kOther:
      if (report) ReportMalformedLine();
      break;
    // Warnings only: value lines such as A000h come here in sound files,
    // and a near miss changes nothing of the image.
    case EntryLine::kNearMiss:
    case EntryLine::kNotAnAtLine:
      ReportMalformedLine();
      break;
    case EntryLine::kBadAddress:
      ReportLineError(IniStr);
      ImageIncomplete = true;
      break;
    case EntryLine::kAtLine:
      if (report) ReportMalformedLine();
      AdrBinFile = address;
      BlockNameExpected = 1;
      break;
  }
}

// Reads the configuration to its end, or until a fault stops the pass.
void RunBlockPass() {
  BlockNameExpected = 0;
  Adr = 0;
  for (;;) {
    const LineRead read = ReadIniLine();
    if (read == LineRead::kReadError) {
      ReportIniReadError();
      ImageIncomplete = true;
      return;
    }
    if (read == LineRead::kEnd) {
      // A last "AT " line reads as if an empty line followed it.
      if (BlockNameExpected == 1) PlaceBlock();
      return;
    }
    if (BlockNameExpected == 1) {
      if (!PlaceBlock()) return;
    } else {
      HandleEntryLine();
    }
  }
}

// Whether the output may be written under its name, and then take it:
// - it must not be romweld.ini, by any name, nor where that cannot be ruled
//   out (any failure to tell but a missing output, such as no access or no
//   descriptor left, would make creating the output fail as well);
// - nor the file of any block entry that exists now, whatever its address,
//   by any name, link or case the system takes for it.
// The entries are found as the block pass finds them, in one more read of
// the configuration; a cut name, or one with a NUL byte, is no file. A
// block named like an output that does not exist yet is the image itself,
// which the block pass refuses. romweld.ini that cannot be read again, or
// reads otherwise than before, is said so here.
enum class OutputCheck { kClear, kIsConfiguration, kIsBlockFile, kIniFailed };

OutputCheck CheckOutput() {
  switch (OpenIniAgain()) {
    case IniOpen::kCannotOpen:
      console::Print(messages::kCannotOpen, Ini(IniFileName));
      return OutputCheck::kIniFailed;
    case IniOpen::kChanged:
      return OutputCheck::kIniFailed;
    case IniOpen::kOpened:
      break;
  }
  const FileName out(Ini(OutFileName));
  OutputCheck found = MayNameOpenFile(out, IniFile.file) ? OutputCheck::kIsConfiguration : OutputCheck::kClear;
  bool nameNext = false;
  bool wholeFile = false;
  while (found == OutputCheck::kClear) {
    LineRead read = ReadIniLine();
    if (read == LineRead::kEnd) {
      wholeFile = true;
      break;
    }
    const bool nul = LineHoldsNul(IniFile);
    bool cut = false;
    if (read == LineRead::kLine && nameNext) read = ReadNameRest(cut);
    if (read == LineRead::kReadError) {
      ReportIniReadError();
      found = OutputCheck::kIniFailed;
      break;
    }
    std::int32_t address = 0;
    if (nameNext) {
      nameNext = false;
      RemoveLineEnd();
      if (!cut && !nul && NamesSameFile(out, FileName(Ini(IniStr)))) found = OutputCheck::kIsBlockFile;
    } else {
      nameNext = ReadEntryLine(address) == EntryLine::kAtLine;
    }
  }
  const bool changed = wholeFile && !IniReadAsBefore();
  CloseText(IniFile);
  return changed ? OutputCheck::kIniFailed : found;
}

// The output's name refused, saying why where the reason is ours.
ExitStatus RefuseOutput(const console::Message* reason) {
  ReportCannotOpen(OutFileName, reason);
  return kCannotCreateOutput;
}

// The check above; where it fails, `status` is the run's.
bool OutputRefused(ExitStatus& status) {
  switch (CheckOutput()) {
    case OutputCheck::kIsConfiguration:
      // Said where it is so; where it only cannot be ruled out, the output
      // could not be created either.
      status = RefuseOutput(NamesSameFile(FileName(Ini(OutFileName)), FileName(Ini(IniFileName)))
                                ? &messages::kIsConfiguration
                                : nullptr);
      return true;
    case OutputCheck::kIsBlockFile:
      status = RefuseOutput(&messages::kIsBlockFile);
      return true;
    case OutputCheck::kIniFailed:
      status = kImageIncomplete;
      return true;
    case OutputCheck::kClear:
      break;
  }
  return false;
}

// A run that ends after the image was begun: the new file goes, and an
// earlier image of the output's name stays as it was.
ExitStatus Abandon(ExitStatus status) {
  DiscardOutput(BinOut);
  BinOut = nullptr;
  return status;
}

}  // namespace

ExitStatus RunRomweld() {
  ResetState();
  if (GetOutFileName() != 1) return kNoOutputName;
  if (GetHide() != 1) return kImageIncomplete;
  // GetHide read the whole file.
  IniTextEncoding = EncodingOf(IniFile);
  IniEncodingFound = true;

  if (OutNameCut) {
    EndAtCharacter(OutFileName);
    return RefuseOutput(&messages::kNameTooLong);
  }
  if (OutNameHasNul) return RefuseOutput(&messages::kNameHoldsNul);
  ExitStatus refused = kImageWritten;
  if (OutputRefused(refused)) return refused;
  Opening opening = Opening::kFailed;
  BinOut = CreateOutput(FileName(Ini(OutFileName)), &opening);
  if (BinOut == nullptr) return RefuseOutput(ReasonFor(opening));
  switch (OpenIniAgain()) {
    case IniOpen::kCannotOpen:
      console::Print(messages::kCannotOpen, Ini(IniFileName));
      return Abandon(kCannotReopenIni);
    case IniOpen::kChanged:
      return Abandon(kImageIncomplete);
    case IniOpen::kOpened:
      break;
  }

  RunBlockPass();
  if (Adr < kImageSize) {
    Size = kImageSize - Adr;
    Fill();
  }
  CloseText(IniFile);
  if (ImageIncomplete) return Abandon(kImageIncomplete);

  // Once more, right before the image takes the output's name: a path
  // swapped for a link to romweld.ini or a block meanwhile is refused, and
  // a romweld.ini changed since the hidden-area pass (the block pass read
  // it too) is found out.
  if (OutputRefused(refused)) return Abandon(refused);
  // The last buffered bytes reach the file only here.
  const bool committed = CommitOutput(BinOut);
  BinOut = nullptr;
  if (!committed) {
    ReportWriteFailure();
    return kImageIncomplete;
  }
  return kImageWritten;
}
