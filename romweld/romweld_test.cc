// End-to-end tests of the romweld executable: a configuration and block
// files in a scratch directory; standard output, exit status and image
// compared byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "testsupport/expected_messages.h"
#include "testsupport/large_file.h"
#include "testsupport/sanitized.h"
#include "testsupport/terminal_text.h"
#include "testsupport/tool_run.h"

namespace {

using tooltest::ConsoleText;
using tooltest::Cp866;
using tooltest::RunOptions;
using tooltest::RunResult;
using tooltest::ScratchDir;

constexpr std::size_t kImageSize = 0x10000;

RunResult RunRomweld(const RunOptions& options, const std::vector<std::string>& args = {}) {
  return tooltest::RunTool("ROMWELD_EXE", ROMWELD_EXE, args, options);
}

// Block files. They hold CR, LF, 0x1A and NUL, which must pass untranslated.
const std::string kBoot("\x00\x01\x02\x03\x0d\x0a\x1a\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f", 16);
using tooltest::Pattern;
const std::string kMain = Pattern(32, 0x80);

// 64 KiB of 0xFF with each block laid over it at its address; a block that
// runs past FFFFh lengthens the image.
std::string Image(const std::vector<std::pair<std::size_t, std::string>>& blocks = {}) {
  std::string image(kImageSize, '\xff');
  for (const auto& [address, bytes] : blocks) {
    if (address + bytes.size() > image.size()) image.resize(address + bytes.size(), '\xff');
    image.replace(address, bytes.size(), bytes);
  }
  return image;
}

std::string WithFfAt(std::string bytes, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i <= to && i < bytes.size(); ++i) bytes[i] = '\xff';
  return bytes;
}

// romweld's own messages, built from iconv's code page 866 bytes as the
// shared ones (testsupport/expected_messages.h). Most begin on a fresh line.
using tooltest::CannotOpen;
using tooltest::CannotRead;
using tooltest::kIsDevice;
using tooltest::OnNewLine;
constexpr const char* kTooLong = "имя длиннее 127 символов";
constexpr const char* kNul = "в имени есть нулевой байт";
constexpr const char* kConfiguration = "это файл конфигурации";
constexpr const char* kBlockFile = "это файл одного из блоков";
constexpr const char* kNoNewFile = "не могу создать временный файл рядом с ним";
constexpr const char* kUndecodable = "имя не читается в кодировке файла romweld.ini";
std::string LineError(const std::string& where, const std::string& line) {
  return OnNewLine(Cp866("Ошибка в строке ") + where + ":\n" + line + "\n");
}
std::string IniLineError(const std::string& line) { return LineError("romweld.ini", line); }
std::string AtLineError(const std::string& line) { return LineError(line, line); }
std::string AddressError() { return OnNewLine(Cp866("ошибка адреса!")); }
std::string CannotWrite(const std::string& name) { return OnNewLine(Cp866("не могу записать в файл ") + name); }

const std::string kHeader = "OUTNAME:\nout.bin\n";

const std::string kBom = "\xef\xbb\xbf";  // UTF-8's byte order mark
const std::string kHideByte10 = "HideAreaBegin:\n0010h\nHideAreaEnd:\n0010h\n";

using namespace std::string_literals;  // "..."s keeps NUL bytes

std::string Repeat(const std::string& piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

struct File {
  std::string name;
  std::string bytes;
};

// The file-name rules a case depends on. The name is always handed to the
// system as written; Windows itself drops trailing blanks and dots. DOS and
// Windows ignore case, take device names (CON, NUL, AUX, ...) with any
// extension, and resolve ".." within the name.
// kDosPorts: COM3, COM4, LPT2 and LPT3, devices on every DOS whatever ports
// the machine has, which DOSBox 0.74 lacks.
enum class Names { kAny, kPosix, kWindows, kDosOrWindows, kDosPorts };

// Why this build cannot run a case of these rules and files (`names` the
// host's names of the files it needs or makes), or nullopt.
std::optional<std::string> CannotRun(Names rules, const std::vector<std::string>& names) {
  const bool posix = !tooltest::WindowsBuild() && !tooltest::DosBuild();
  if (rules == Names::kPosix && !posix) return "POSIX file names only";
  if (rules == Names::kWindows && !tooltest::WindowsBuild()) return "Windows file names only";
  if (rules == Names::kDosOrWindows && posix) return "DOS and Windows file names only";
  if (rules == Names::kDosPorts && !tooltest::InDosboxX()) {
    return tooltest::DosBuild() ? "DOSBox 0.74 has no COM3, COM4, LPT2 or LPT3, and makes files of those names"
                                : "the device names of DOS";
  }
  for (const std::string& name : names) {
    if (const auto why = tooltest::NoDosName(name)) return *why;
  }
  return std::nullopt;
}

struct Case {
  const char* name;
  std::string ini;
  std::string out;                   // expected standard output, with "\n" newlines
  int status;
  std::optional<std::string> image;  // expected out.bin; nullopt: none is written
  std::vector<File> files = {{"boot.bin", kBoot}, {"main.bin", kMain}};
  Names names = Names::kAny;
  std::string image_name = "out.bin";
  // A failed run is tried once more over an earlier image, which it must
  // leave byte for byte; false where an earlier image would change the run
  // (a block that is the image itself).
  bool over_earlier_image = true;
};

// An earlier image that a failed run must keep, longer than any image.
const std::string kEarlierImage = Pattern(kImageSize + 1000, 0x5A);

// The names in `dir`, sorted.
std::vector<std::string> Listing(const ScratchDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// `prefix` goes before the command line, e.g. limits on time and memory;
// `env` changes the tool's environment (RunOptions::env).
void RunCase(const Case& c, const std::vector<std::string>& prefix = {}, const std::vector<std::string>& env = {}) {
  // The files it needs, and the image it makes.
  std::vector<std::string> names;
  for (const File& file : c.files) names.push_back(file.name);
  if (c.image) names.push_back(c.image_name);
  if (const auto why = CannotRun(c.names, names)) GTEST_SKIP() << *why;
  bool image_is_a_file = false;
  for (const File& file : c.files) image_is_a_file = image_is_a_file || file.name == c.image_name;
  const auto check = [&](bool earlier) {
    ScratchDir dir;
    dir.Write("romweld.ini", c.ini);
    for (const File& file : c.files) dir.Write(file.name, file.bytes);
    if (earlier) dir.Write(c.image_name, kEarlierImage);
    std::vector<std::string> before = Listing(dir);
    const RunResult run = RunRomweld({.cwd = dir.path(), .prefix = prefix, .env = env});
    EXPECT_EQ(run.out, ConsoleText(c.out));
    EXPECT_EQ(run.status, c.status);
    const std::optional<std::string> expected = earlier ? kEarlierImage : c.image;
    if (expected) {
      ASSERT_TRUE(dir.Exists(c.image_name));
      const std::string image = dir.Read(c.image_name);
      EXPECT_EQ(image.size(), expected->size());
      EXPECT_TRUE(image == *expected) << "image bytes differ";
      before.push_back(c.image_name);
      std::sort(before.begin(), before.end());
      before.erase(std::unique(before.begin(), before.end()), before.end());
    } else {
      EXPECT_FALSE(dir.Exists(c.image_name));
    }
    // No new file left beside it, under the image's name or any other.
    EXPECT_EQ(Listing(dir), before);
  };
  check(false);
  if (c.status != 0 && c.over_earlier_image && !image_is_a_file && !::testing::Test::HasFatalFailure()) {
    SCOPED_TRACE("over an earlier image");
    check(true);
  }
}

// gtest names each case by its row; printing the whole object adds nothing.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class RomweldCase : public testing::TestWithParam<Case> {};
TEST_P(RomweldCase, OutputStatusAndImage) { RunCase(GetParam()); }
std::string CaseName(const testing::TestParamInfo<Case>& info) { return info.param.name; }

// --- Blocks, gaps and the final fill ------------------------------------------

INSTANTIATE_TEST_SUITE_P(
    Blocks, RomweldCase,
    testing::Values(
        Case{"NoBlocksGivesBlankImage", kHeader, "", 0, Image()},
        Case{"SingleBlockAtZero", kHeader + "AT 0000h\nboot.bin\n", "", 0, Image({{0, kBoot}})},
        Case{"GapBeforeBlock", kHeader + "AT 0100h\nboot.bin\n", "", 0, Image({{0x100, kBoot}})},
        Case{"AdjacentBlocksHaveNoGap", kHeader + "AT 0000h\nboot.bin\nAT 0010h\nmain.bin\n", "", 0,
             Image({{0, kBoot}, {0x10, kMain}})},
        Case{"EntriesAroundKeywordsAndComments",
             "; first\nAT 0200h\nmain.bin\n" + kHeader + "\n  indented\nAT 1000h\nboot.bin\nzzz\n", "", 0,
             Image({{0x200, kMain}, {0x1000, kBoot}})},
        Case{"LastBlockEndsAtFfff", kHeader + "AT FFE0h\nmain.bin\n", "", 0, Image({{0xFFE0, kMain}})},
        // One byte, FFFFh, is left to the final fill.
        Case{"LastBlockEndsAtFffe", kHeader + "AT FFDFh\nmain.bin\n", "", 0, Image({{0xFFDF, kMain}})},
        Case{"BlockRunningPastFfffIsKept", kHeader + "AT FFF0h\nmain.bin\n", "", 0, Image({{0xFFF0, kMain}})},
        Case{"BlockAfterOverlongImageIsAddressError", kHeader + "AT FFF0h\nmain.bin\nAT FFFFh\nboot.bin\n",
             AddressError(), 4, std::nullopt},
        Case{"AddressInsidePreviousBlock", kHeader + "AT 0000h\nmain.bin\nAT 0010h\nboot.bin\nAT 0100h\nboot.bin\n",
             AddressError(), 4, std::nullopt},
        Case{"EmptyBlockFile", kHeader + "AT 0010h\nempty.bin\nAT 0010h\nboot.bin\n", "", 0,
             Image({{0x10, kBoot}}), {{"boot.bin", kBoot}, {"empty.bin", ""}}}),
    CaseName);

// --- Block names ------------------------------------------------------------

INSTANTIATE_TEST_SUITE_P(
    BlockNames, RomweldCase,
    testing::Values(
        // Whatever line follows a valid "AT " line is the file name.
        Case{"CommentTakenAsName", kHeader + "AT 0000h\n; boot\n", CannotOpen("; boot"), 4, std::nullopt},
        Case{"EmptyLineTakenAsName", kHeader + "AT 0100h\n\nAT 0200h\nboot.bin\n", CannotOpen(""), 4, std::nullopt},
        Case{"AtLineTakenAsName", kHeader + "AT 1000h\nAT 2000h\nboot.bin\n", CannotOpen("AT 2000h"), 4, std::nullopt},
        Case{"LastAtLineReadsAsEmptyName", kHeader + "AT 0000h\nboot.bin\nAT 1000h\n", CannotOpen(""), 4,
             std::nullopt},
        Case{"LastAtLineWithoutNewline", kHeader + "AT 1000h", CannotOpen(""), 4, std::nullopt},
        Case{"MissingBlockStopsThePass", kHeader + "AT 0000h\nboot.bin\nAT 0100h\nnone.bin\nAT 0200h\nmain.bin\n",
             CannotOpen("none.bin"), 4, std::nullopt},
        // The rest of a line longer than 127 characters is the next line.
        Case{"RemarkMakesAtLineTooLong", kHeader + "AT 0100h" + std::string(119, ' ') + "boot.bin\n", "", 0,
             Image({{0x100, kBoot}})},
        Case{"NameWithBlanksUsedAsWritten", kHeader + "AT 0000h\nmy boot.bin \n", "", 0, Image({{0, kBoot}}),
             {{"my boot.bin ", kBoot}}, Names::kPosix},
        Case{"WindowsDropsTrailingBlanksAndDots", kHeader + "AT 0000h\nmy boot.bin. .\n", "", 0, Image({{0, kBoot}}),
             {{"my boot.bin", kBoot}}, Names::kWindows},
        // Reading the image while writing it would never end.
        Case{"BlockIsTheImageItself", kHeader + "AT 0000h\nboot.bin\nAT 2000h\n./out.bin\n", CannotOpen("./out.bin"),
             4, std::nullopt, {{"boot.bin", kBoot}}, Names::kAny, "out.bin", false},
        Case{"ImageItselfInOtherCase", kHeader + "AT 0000h\nboot.bin\nAT 2000h\n.\\OUT.BIN\n", CannotOpen(".\\OUT.BIN"),
             4, std::nullopt, {{"boot.bin", kBoot}}, Names::kDosOrWindows, "out.bin", false},
        Case{"NameInSubdirectory", kHeader + "AT 0000h\nsub/../boot.bin\n", CannotOpen("sub/../boot.bin"), 4,
             std::nullopt, {{"boot.bin", kBoot}}, Names::kPosix},
        Case{"DotDotResolvedInTheName", kHeader + "AT 0000h\nsub\\..\\boot.bin\n", "", 0, Image({{0, kBoot}}),
             {{"boot.bin", kBoot}}, Names::kDosOrWindows}),
    CaseName);

// --- Names outside ASCII ----------------------------------------------------

// Names in romweld.ini are code page 866 text, or 1251 where the file reads
// as such. A Linux build opens their bytes as written; a Windows build opens
// the Unicode names they spell, which Wine keeps in the host's file system
// as UTF-8. Messages print the bytes of the line either way.
std::string HostName(const std::string& bytes, const char* code_page = "CP866") {
  return tooltest::WindowsBuild() ? tooltest::Iconv(bytes, code_page, "UTF-8") : bytes;
}

// The bytes first..last, in order.
std::string Bytes(unsigned first, unsigned last) {
  std::string bytes;
  for (unsigned byte = first; byte <= last; ++byte) bytes += static_cast<char>(byte);
  return bytes;
}

// Each case runs under a Western and a Russian locale, whose ANSI code pages
// (1252, 1251) must make no difference.
class RomweldNames : public testing::TestWithParam<Case> {};
TEST_P(RomweldNames, SameUnderEveryLocale) {
  if (const auto why = tooltest::TestLocalesUnavailable()) GTEST_SKIP() << *why;
  for (const char* locale : tooltest::kTestLocales) {
    SCOPED_TRACE(locale);
    RunCase(GetParam(), {}, tooltest::LocaleEnvironment(locale));
  }
}

const std::string kImageName = Cp866("образ.bin");
const std::string kBlockName = Cp866("блок.bin");

INSTANTIATE_TEST_SUITE_P(
    Cp866Names, RomweldNames,
    testing::Values(
        Case{"CyrillicOutputAndBlock", "OUTNAME:\n" + kImageName + "\nAT 0000h\n" + kBlockName + "\n", "", 0,
             Image({{0, kBoot}}), {{HostName(kBlockName), kBoot}}, Names::kAny, HostName(kImageName)},
        Case{"MissingCyrillicBlock", kHeader + "AT 0000h\n" + kBlockName + "\nAT 0100h\n" + Cp866("нет.bin") + "\n",
             CannotOpen(Cp866("нет.bin")), 4, std::nullopt, {{HostName(kBlockName), kBoot}}},
        // Every byte from 80h to FFh in the two names: letters, box drawing,
        // signs and the no-break space.
        Case{"EveryByteAbove7F",
             "OUTNAME:\n" + Bytes(0x80, 0xBF) + ".bin\nAT 0000h\n" + Bytes(0xC0, 0xFF) + ".bin\n", "", 0,
             Image({{0, kMain}}), {{HostName(Bytes(0xC0, 0xFF) + ".bin"), kMain}}, Names::kAny,
             HostName(Bytes(0x80, 0xBF) + ".bin")},
        // Read as code page 1251 they would be other names: a box drawn
        // around the comment, and a name of the letters р..я only, whose
        // bytes are all 1251 letters too.
        Case{"BoxedCommentAndName",
             Cp866("; ╔══════════╗\n; ║ прошивка ║\n; ╚══════════╝\nOUTNAME:\nобраз.bin\n"), "", 0, Image(), {},
             Names::kAny, HostName(kImageName)},
        Case{"NameOfLettersRToYa", Cp866("; ══════\n; ■ 25°\nOUTNAME:\nтушь.bin\n"), "", 0, Image(), {},
             Names::kAny, HostName(Cp866("тушь.bin"))}),
    CaseName);

// A romweld.ini in UTF-8, as Windows Notepad saves it: its names are
// UTF-8 on every system (Linux opens the bytes, Windows decodes them), so
// the host sees the same names. The whole file decides: valid UTF-8 that
// holds a character beyond ASCII, or a byte order mark.
const std::string kChip = Cp866("чип.bin");  // valid UTF-8 by chance: E7 A8 AF

INSTANTIATE_TEST_SUITE_P(
    Utf8Names, RomweldNames,
    testing::Values(
        Case{"Utf8OutputAndBlock", "OUTNAME:\nобраз.bin\nAT 0000h\nблок.bin\n", "", 0, Image({{0, kBoot}}),
             {{"блок.bin", kBoot}}, Names::kAny, "образ.bin"},
        Case{"MissingUtf8Block", kHeader + "AT 0000h\nблок.bin\nAT 0100h\nнет.bin\n", CannotOpen("нет.bin"), 4,
             std::nullopt, {{"блок.bin", kBoot}}},
        Case{"Utf8WithMark", kBom + "OUTNAME:\nобраз.bin\n", "", 0, Image(), {}, Names::kAny, "образ.bin"},
        // Code page 866 names that happen to be valid UTF-8 are read as UTF-8
        // when nothing else in the file says otherwise...
        Case{"Cp866ThatIsValidUtf8", "OUTNAME:\n" + kChip + "\n", "", 0, Image(), {}, Names::kAny, kChip},
        // A byte order mark before a code page 866 body: on Windows such a
        // name does not decode and is refused, never opened with U+FFFD in
        // it; elsewhere a name is its bytes.
        Case{"UndecodableOutputOnWindows", kBom + "OUTNAME:\n" + kImageName + "\n", CannotOpen(kImageName, kUndecodable),
             2, std::nullopt, {}, Names::kWindows, "out.bin"},
        Case{"UndecodableBlockOnWindows", kBom + kHeader + "AT 0000h\n" + kBlockName + "\n",
             CannotOpen(kBlockName, kUndecodable), 4, std::nullopt, {}, Names::kWindows},
        Case{"MarkedCp866NameIsBytesOnPosix", kBom + "OUTNAME:\n" + kImageName + "\n", "", 0, Image(), {}, Names::kPosix,
             kImageName},
        // ...and one Russian comment line makes the file plainly code page 866.
        Case{"Cp866CommentDecides", Cp866("; прошивка для стенда\n") + "OUTNAME:\n" + kChip + "\n", "", 0, Image(), {},
             Names::kAny, HostName(kChip)}),
    CaseName);

// A romweld.ini in code page 1251, as Notepad's "ANSI" saves it under a
// Russian Windows. The whole file decides, after the UTF-8 rule: its bytes
// above 7Fh are all 1251 letters, and somewhere а..п stands beside р or
// т..я, which code page 866 text almost never has.
std::string Cp1251(const std::string& utf8) { return tooltest::Iconv(utf8, "UTF-8", "CP1251"); }
std::string HostName1251(const std::string& utf8) { return HostName(Cp1251(utf8), "CP1251"); }
const std::string kYorsh = Cp866("Ёрш.bin");  // as 1251: "раи.bin"

INSTANTIATE_TEST_SUITE_P(
    Cp1251Names, RomweldNames,
    testing::Values(
        Case{"Cp1251Output", "OUTNAME:\n" + Cp1251("образ.bin") + "\n", "", 0, Image(), {}, Names::kAny,
             HostName1251("образ.bin")},
        Case{"Cp1251OutputAndBlock", "OUTNAME:\n" + Cp1251("образ.bin\nAT 0000h\nблок.bin\n"), "", 0,
             Image({{0, kBoot}}), {{HostName1251("блок.bin"), kBoot}}, Names::kAny, HostName1251("образ.bin")},
        Case{"MissingCp1251Block", kHeader + "AT 0000h\n" + Cp1251("нет.bin") + "\n", CannotOpen(Cp1251("нет.bin")), 4,
             std::nullopt},
        // блок has no letter р..я: alone it reads as code page 866, the
        // comment decides.
        Case{"Cp1251CommentDecides", Cp1251("; прошивка для стенда\nOUTNAME:\nблок.bin\n"), "", 0, Image(), {},
             Names::kAny, HostName1251("блок.bin")},
        // Capitals alone are code page 866's box drawing as much.
        Case{"Cp1251CapitalsReadAsCp866", "OUTNAME:\n" + Cp1251("ОБРАЗ.BIN") + "\n", "", 0, Image(), {},
             Names::kAny, HostName(Cp1251("ОБРАЗ.BIN"))},
        // The one word of the dictionary that code page 866 spells so...
        Case{"Cp866ThatPassesAsCp1251", "OUTNAME:\n" + kYorsh + "\n", "", 0, Image(), {}, Names::kAny,
             HostName(kYorsh, "CP1251")},
        // ...and a Russian comment line settles it.
        Case{"Cp866CommentKeepsIt", Cp866("; прошивка\n") + "OUTNAME:\n" + kYorsh + "\n", "", 0, Image(), {},
             Names::kAny, HostName(kYorsh)}),
    CaseName);

// A Cyrillic hard link to the configuration is found out as such, however
// the locale would have read its name.
TEST(RomweldNames, Cp866LinkToTheConfigurationIsNotTheOutput) {
  if (const auto why = tooltest::TestLocalesUnavailable()) GTEST_SKIP() << *why;
  if (const auto why = tooltest::NotInMemory("a name that is no UTF-8 text")) GTEST_SKIP() << *why;
  const std::string link = Cp866("связь.ini");
  const std::string ini = "OUTNAME:\n" + link + "\nAT 0000h\nboot.bin\n";
  for (const char* locale : tooltest::kTestLocales) {
    SCOPED_TRACE(locale);
    ScratchDir dir;
    dir.Write("romweld.ini", ini);
    dir.Write("boot.bin", kBoot);
    std::filesystem::create_hard_link(dir / "romweld.ini", dir / HostName(link));
    const RunResult run = RunRomweld({.cwd = dir.path(), .env = tooltest::LocaleEnvironment(locale)});
    // DOSBox cannot make the name canonical, so it cannot be told apart
    // from romweld.ini: refused all the same, with no reason to give.
    EXPECT_EQ(run.out, ConsoleText(tooltest::DosBuild() ? CannotOpen(link) : CannotOpen(link, kConfiguration)));
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(dir.Read("romweld.ini"), ini);
  }
}

// --- Lines that begin with "A" ------------------------------------------------

INSTANTIATE_TEST_SUITE_P(
    EntryLines, RomweldCase,
    testing::Values(
        // Still no entry, and now said so.
        Case{"LowerCaseAtIsAWarning", kHeader + "at 1000h\nboot.bin\n", IniLineError("at 1000h\n"), 0, Image()},
        Case{"NotAnAtLineIsAWarning", kHeader + "ADDR 1000h\n", IniLineError("ADDR 1000h\n"), 0, Image()},
        Case{"ValueLineStartingWithA", "HideAreaBegin:\nA000h\nHideAreaEnd:\nA0FFh\n" + kHeader,
             IniLineError("A000h\n") + IniLineError("A0FFh\n"), 0, Image()},
        Case{"AtWithoutTab", kHeader + "AT\t1000h\n", IniLineError("AT\t1000h\n"), 0, Image()},
        // A failed conversion shows the line as it left it, twice.
        Case{"AddressWithoutH", kHeader + "AT 1000\nboot.bin\n", AtLineError("AT 1000\n"), 4, std::nullopt},
        Case{"AddressOfThreeDigits", kHeader + "AT 7F0h\n", AtLineError("AT 7F0h\n"), 4, std::nullopt},
        Case{"AddressAfterBlankIsCut", kHeader + "AT  7F00h\n", AtLineError("AT  7F00"), 4, std::nullopt},
        Case{"BadDigitKeepsLowerCase", kHeader + "AT 1g00h\n", AtLineError("AT 1g00h"), 4, std::nullopt},
        Case{"LettersBeforeBadDigitUpCased", kHeader + "AT abcgh tail\n", AtLineError("AT ABCgh"), 4, std::nullopt},
        Case{"HighBytesAreNotDigits", kHeader + "AT 1\xe0" "00h\n", AtLineError("AT 1\xe0" "00h"), 4, std::nullopt},
        Case{"BadAddressDoesNotStopThePass", kHeader + "AT 00x0h\nAT 0000h\nboot.bin\n",
             AtLineError("AT 00x0h"), 4, std::nullopt},
        Case{"LowerCaseDigitsAndRemark", kHeader + "AT 00a0H ; remark\nboot.bin\n", "", 0, Image({{0xA0, kBoot}})},
        // The digits' ranges end at 0, 9, A, F, a and f; the bytes just outside
        // them are no digits.
        Case{"DigitsAtTheRangesEnds", kHeader + "AT 0Af9h\nboot.bin\nAT 9FaFh\nmain.bin\n", "", 0,
             Image({{0x0AF9, kBoot}, {0x9FAF, kMain}})},
        Case{"BytesBesideTheDigitRanges", kHeader + "AT 1/00h\nAT 1:00h\nAT 1@00h\nAT 1G00h\nAT 1`00h\n",
             AtLineError("AT 1/00h") + AtLineError("AT 1:00h") + AtLineError("AT 1@00h") + AtLineError("AT 1G00h") +
                 AtLineError("AT 1`00h"),
             4, std::nullopt},
        // 200 characters arrive as a piece of 127 and a piece of 73 plus newline.
        Case{"LongLineInPieces", kHeader + std::string(200, 'A') + "\n",
             IniLineError(std::string(127, 'A')) + IniLineError(std::string(73, 'A') + "\n"), 0, Image()}),
    CaseName);

// --- Output name ------------------------------------------------------------------

INSTANTIATE_TEST_SUITE_P(
    OutputName, RomweldCase,
    testing::Values(
        Case{"FirstOutnameCounts", "OUTNAME:\nout.bin\nOUTNAME:\nother.bin\n", "", 0, Image()},
        Case{"NoOutname", "AT 0000h\nboot.bin\n", "", 1, std::nullopt},
        Case{"LowerCaseKeyword", "outname:\nout.bin\n", "", 1, std::nullopt},
        Case{"BlankAfterKeyword", "OUTNAME: \nout.bin\n", "", 1, std::nullopt},
        Case{"KeywordWithoutNewline", "OUTNAME:", "", 1, std::nullopt},
        Case{"EmptyName", "OUTNAME:\n\n", CannotOpen(""), 2, std::nullopt},
        Case{"KeywordIsLastLine", "OUTNAME:\n", CannotOpen(""), 2, std::nullopt},
        Case{"NameIsADirectory", "OUTNAME:\nboot.bin/x\n", CannotOpen("boot.bin/x"), 2, std::nullopt},
        Case{"NameInAMissingFolder", "OUTNAME:\nnosuch/out.bin\n", CannotOpen("nosuch/out.bin"), 2, std::nullopt},
        Case{"NameWithoutNewlineAtEnd", "AT 0000h\nboot.bin\nOUTNAME:\nout.bin", "", 0, Image({{0, kBoot}})}),
    CaseName);

// --- DOS text-mode reading ------------------------------------------------------

INSTANTIATE_TEST_SUITE_P(
    TextMode, RomweldCase,
    testing::Values(
        Case{"CrLfLineEnds", "OUTNAME:\r\nout.bin\r\nAT 0000h\r\nboot.bin\r\n", "", 0, Image({{0, kBoot}})},
        Case{"EveryCrIsDropped", "OUT\rNAME:\n\rout.bin\r\r\nAT 00\r00h\nboo\rt.bin\n", "", 0, Image({{0, kBoot}})},
        Case{"CtrlZEndsTheFile", kHeader + "AT 0000h\nboot.bin\n\x1a" "AT 0100h\nmain.bin\n", "", 0,
             Image({{0, kBoot}})},
        Case{"CtrlZInsideALine", kHeader + "AT 0000h\nboot.bin\x1a.more\nAT 0100h\nmain.bin\n", "", 0,
             Image({{0, kBoot}})},
        Case{"CtrlZBeforeOutname", "\x1a" + kHeader, "", 1, std::nullopt}),
    CaseName);

// --- Hidden area ------------------------------------------------------------------

INSTANTIATE_TEST_SUITE_P(
    HiddenArea, RomweldCase,
    testing::Values(
        Case{"SingleHiddenByte", kHeader + kHideByte10 + "AT 0000h\nmain.bin\n", "", 0,
             Image({{0, WithFfAt(kMain, 0x10, 0x10)}})},
        Case{"KeywordsAfterBlocksAndInAnyOrder",
             kHeader + "AT 0000h\nmain.bin\nHideAreaEnd:\n0013h\nHideAreaBegin:\n0008H\n", "", 0,
             Image({{0, WithFfAt(kMain, 0x08, 0x13)}})},
        Case{"SpansTwoBlocks", kHeader + "HideAreaBegin:\n000eh\nHideAreaEnd:\n0011h ; remark\n" +
                                   "AT 0000h\nboot.bin\nAT 0010h\nmain.bin\n",
             "", 0, Image({{0, WithFfAt(kBoot, 0x0E, 0x0F)}, {0x10, WithFfAt(kMain, 0, 1)}})},
        // An area that cannot work stays as described, and the line of its
        // begin (or its only keyword) says so, where the block pass meets it.
        Case{"BeginAfterEndCoversNothing", kHeader + "HideAreaBegin:\n0011h\nHideAreaEnd:\n0010h\nAT 0000h\nmain.bin\n",
             IniLineError("HideAreaBegin:\n"), 0, Image({{0, kMain}})},
        Case{"OnlyBeginIsInactive", kHeader + "HideAreaBegin:\n0000h\nAT 0000h\nmain.bin\n", IniLineError("HideAreaBegin:\n"),
             0, Image({{0, kMain}})},
        Case{"OnlyEndIsInactive", kHeader + "AT 0000h\nmain.bin\nHideAreaEnd:\n0010h\n", IniLineError("HideAreaEnd:\n"), 0,
             Image({{0, kMain}})},
        // Only the keywords that count: a second begin is passed over.
        Case{"OnlyTheFirstKeywordCounts", kHeader + "HideAreaBegin:\n0010h\nHideAreaBegin:\n0020h\nAT 0000h\nmain.bin\n",
             IniLineError("HideAreaBegin:\n"), 0, Image({{0, kMain}})},
        Case{"BeginEqualToEndIsOneByte", kHeader + kHideByte10 + "AT 0000h\nmain.bin\n", "", 0,
             Image({{0, WithFfAt(kMain, 0x10, 0x10)}})},
        Case{"FirstKeywordCounts", kHeader + kHideByte10 + "HideAreaBegin:\n0000h\nHideAreaEnd:\nzzzz\nAT 0000h\nmain.bin\n",
             "", 0, Image({{0, WithFfAt(kMain, 0x10, 0x10)}})},
        // The value line after HideAreaBegin: is not read as a keyword.
        Case{"ValueLineIsNotAKeyword", kHeader + "HideAreaBegin:\nHideAreaEnd:\n", IniLineError("HideA"), 4,
             std::nullopt},
        // A bad value stops the run before the output is created or emptied.
        Case{"BadValueKeepsOldImage", kHeader + "HideAreaBegin:\n7f0h\nHideAreaEnd:\n7FFFh\n", IniLineError("7f0h"), 4,
             "old image", {{"out.bin", "old image"}}},
        Case{"BadValueAsConversionLeftIt", kHeader + "HideAreaBegin:\n0000h\nHideAreaEnd:\nabxdh rest\n",
             IniLineError("ABxdh"), 4, std::nullopt},
        Case{"KeywordIsLastLine", kHeader + "HideAreaBegin:\n0000h\nHideAreaEnd:\n", IniLineError(""), 4,
             std::nullopt}),
    CaseName);

// --- What today's editors and shells write -------------------------------------

// romweld.ini as Notepad's "Unicode" and PowerShell 5 write it: UTF-16 with
// its byte order mark, here from UTF-8 text by iconv.
std::string Utf16(const std::string& utf8, bool little_endian) {
  const std::string units = tooltest::Iconv(utf8, "UTF-8", little_endian ? "UTF-16LE" : "UTF-16BE");
  std::string marked = little_endian ? "\xff\xfe" : "\xfe\xff";
  marked += units;
  return marked;
}

// U+10000, U+1F600 and U+10FFFF, in UTF-8.
const std::string kBeyondBmp = "\xf0\x90\x80\x80" "\xf0\x9f\x98\x80" "\xf4\x8f\xbf\xbf" ".bin";

INSTANTIATE_TEST_SUITE_P(
    MarkedText, RomweldCase,
    testing::Values(
        // A UTF-8 byte order mark at the very start is no part of the first line.
        Case{"BomBeforeAtLine", kBom + "AT 0000h\nboot.bin\n" + kHeader, "", 0, Image({{0, kBoot}})},
        Case{"BomBeforeHiddenArea", kBom + kHideByte10 + kHeader + "AT 0000h\nmain.bin\n", "", 0,
             Image({{0, WithFfAt(kMain, 0x10, 0x10)}})},
        Case{"BomBeforeOutname", kBom + kHeader + "AT 0000h\nboot.bin\n", "", 0, Image({{0, kBoot}})},
        Case{"BomAloneIsAnEmptyFile", kBom, "", 1, std::nullopt},
        // Anywhere else it is text: this line is no entry.
        Case{"BomOnALaterLineIsText", kHeader + kBom + "AT 0000h\nboot.bin\n", "", 0, Image()},
        Case{"BomTwiceKeepsTheSecond", kBom + kBom + "AT 0000h\nboot.bin\n" + kHeader, "", 0, Image()},
        // UTF-16, as PowerShell 5 writes it: CR LF line ends, read as text.
        Case{"Utf16LittleEndian", Utf16("OUTNAME:\r\nout.bin\r\n" + kHideByte10 + "AT 0000h\r\nmain.bin\r\n", true), "",
             0, Image({{0, WithFfAt(kMain, 0x10, 0x10)}})},
        Case{"Utf16BigEndian", Utf16(kHeader + "AT 0100h\nboot.bin\n", false), "", 0, Image({{0x100, kBoot}})},
        // A 0x1A character ends the file; names and messages are UTF-8.
        Case{"Utf16CtrlZEndsTheFile", Utf16(kHeader + "ADDR 1000h\nAT 0000h\nboot.bin\n\x1a" "ADDR 2000h\n", true),
             IniLineError("ADDR 1000h\n"), 0, Image({{0, kBoot}})},
        Case{"Utf16NamesAreUtf8", Utf16(kHeader + "AT 0000h\nнет.bin\n", true), CannotOpen("нет.bin"), 4, std::nullopt},
        // Pieces of 127 bytes count the UTF-8 bytes: this one ends inside a letter.
        Case{"Utf16PiecesCountUtf8Bytes", Utf16(kHeader + "AB" + Repeat("Ж", 100) + "\n", true),
             IniLineError(("AB" + Repeat("Ж", 100)).substr(0, 127)), 0, Image()},
        // An unpaired surrogate is U+FFFD; FF FE later in the file is text.
        Case{"Utf16UnpairedSurrogate", Utf16(kHeader + "AT 0000h\n", true) + "\x00\xd8" "a\x00\n\x00"s, 
             CannotOpen("\xef\xbf\xbd" "a"), 4, std::nullopt},
        // U+FFFF and U+FFFE are characters like any other, and a last odd
        // byte is U+FFFD.
        Case{"Utf16Noncharacters", Utf16(kHeader + "AT 0000h\n", true) + "\xff\xff\xfe\xff" "a"s,
             CannotOpen("\xef\xbf\xbf\xef\xbf\xbe\xef\xbf\xbd"), 4, std::nullopt},
        // Characters beyond U+FFFF are surrogate pairs: the first and the
        // last of them, and one between.
        Case{"Utf16SurrogatePairs", Utf16(kHeader + "AT 0000h\n" + kBeyondBmp + "\n", true), "", 0,
             Image({{0, kBoot}}), {{kBeyondBmp, kBoot}}},
        Case{"Utf16MarkLaterIsText", kHeader + "\xff\xfe" "AT 0000h\nboot.bin\n", "", 0, Image()}),
    CaseName);

// --- Long names ------------------------------------------------------------------

// A name is a whole line: one that goes on past its first piece of 127
// characters is not cut down to that piece and used; it is refused like a
// name that cannot be opened, and the rest of its line is part of it.
const std::string kName127(127, 'n');
const std::string kName126(126, 'n');

INSTANTIATE_TEST_SUITE_P(
    LongNames, RomweldCase,
    testing::Values(
        Case{"OutputNameOf128IsRefused", "OUTNAME:\n" + std::string(128, 'o') + "\n",
             CannotOpen(std::string(127, 'o'), kTooLong),
             2, std::nullopt, {}, Names::kAny, std::string(127, 'o')},
        Case{"OutputNameOf127IsWhole", "OUTNAME:\n" + std::string(127, 'o') + "\n", "", 0, Image(), {}, Names::kAny,
             std::string(127, 'o')},
        Case{"BlockNameOf128IsRefused", kHeader + "AT 0000h\n" + kName127 + "n\n", CannotOpen(kName127, kTooLong), 4,
             std::nullopt,
             {{kName127, kBoot}}},
        Case{"BlockNameOf127IsWhole", kHeader + "AT 0000h\n" + kName127 + "\nAT 0100h\nmain.bin\n", "", 0,
             Image({{0, kBoot}, {0x100, kMain}}), {{kName127, kBoot}, {"main.bin", kMain}}},
        // 126 characters and the newline fill a piece exactly: the name is
        // whole, and the next line is a line of its own.
        Case{"OutputNameOf126IsWhole", "OUTNAME:\n" + std::string(126, 'o') + "\nAT 0000h\nboot.bin\n", "", 0,
             Image({{0, kBoot}}), {{"boot.bin", kBoot}}, Names::kAny, std::string(126, 'o')},
        Case{"BlockNameOf126IsWhole", kHeader + "AT 0000h\n" + kName126 + "\nAT 0100h\nmain.bin\n", "", 0,
             Image({{0, kBoot}, {0x100, kMain}}), {{kName126, kBoot}, {"main.bin", kMain}}},
        Case{"BlockNameOf127AtTheEnd", kHeader + "AT 0000h\n" + kName127, "", 0, Image({{0, kBoot}}),
             {{kName127, kBoot}}},
        // Shown cut between characters: 63 two-byte letters and "я", whose
        // first byte alone the 127 bytes would hold.
        Case{"CutUtf8NameShownWhole", "OUTNAME:\n" + Repeat("ж", 64) + ".bin\n", CannotOpen(Repeat("ж", 63), kTooLong), 2,
             std::nullopt, {}, Names::kAny, Repeat("ж", 63)},
        // 125 letters and the first two bytes of the three of "№".
        Case{"CutUtf8NameShownWholeInThreeBytes", "OUTNAME:\n" + std::string(125, 'o') + "№.bin\n",
             CannotOpen(std::string(125, 'o'), kTooLong), 2, std::nullopt, {}, Names::kAny, std::string(125, 'o')},
        // The rest of a cut name is no entry of its own.
        Case{"RestOfACutNameIsNoEntry", "OUTNAME:\nmain.bin\nAT 0000h\n" + kName127 + "AT 1000h\nmain.bin\n",
             CannotOpen(kName127, kTooLong), 4, kMain, {{"main.bin", kMain}}, Names::kAny, "main.bin"},
        // A cut name is no file, not even the output its first piece names.
        Case{"CutNameIsNotTheOutput", "OUTNAME:\n" + kName127 + "\nAT 0000h\n" + kName127 + "n\n",
             CannotOpen(kName127, kTooLong), 4, std::nullopt, {}, Names::kAny, kName127},
        // Other long lines still come in pieces.
        Case{"LongCommentInPieces", kHeader + ";" + std::string(126, 'c') + "AT 0000h\nboot.bin\n", "", 0,
             Image({{0, kBoot}})}),
    CaseName);

// --- Keywords written almost right -------------------------------------------------

// Reported by the block pass as a malformed line, once; still no keyword, so
// the image and the status stay as they always were.
INSTANTIATE_TEST_SUITE_P(
    NearMissKeywords, RomweldCase,
    testing::Values(
        // cmd's `echo HideAreaBegin: >> romweld.ini` leaves a blank.
        // Then the other keyword stands alone, which says so too.
        Case{"BlankAfterHideAreaBegin", kHeader + "HideAreaBegin: \n0010h\nHideAreaEnd:\n0010h\nAT 0000h\nmain.bin\n",
             IniLineError("HideAreaBegin: \n") + IniLineError("HideAreaEnd:\n"), 0, Image({{0, kMain}})},
        Case{"TabsAfterHideAreaEnd", kHeader + "HideAreaBegin:\n0010h\nHideAreaEnd:\t\t\r\n0010h\nAT 0000h\nmain.bin\n",
             IniLineError("HideAreaBegin:\n") + IniLineError("HideAreaEnd:\t\t\n"), 0, Image({{0, kMain}})},
        Case{"OtherCase", kHeader + "outname:\nx.bin\nHIDEAREAEND:\n", IniLineError("outname:\n") +
             IniLineError("HIDEAREAEND:\n"), 0, Image()},
        Case{"BlankAndCaseAtTheEnd", kHeader + "hideareabegin: ", IniLineError("hideareabegin: "), 0, Image()},
        // A run that stops before the block pass stays silent.
        Case{"OnlyANearMissOutname", "OUTNAME: \nout.bin\n", "", 1, std::nullopt},
        // Not near misses: the keyword itself, one without a newline at the
        // end, comments, blanks before ordinary text, value lines.
        Case{"ExactKeywordsAreSilent", kHeader + kHideByte10 + "AT 0000h\nmain.bin\nHideAreaEnd:", "", 0,
             Image({{0, WithFfAt(kMain, 0x10, 0x10)}})},
        Case{"OrdinaryLinesAreSilent",
             "OUTNAME:\noutname.bin\n; OUTNAME: HideAreaBegin: at 1000h\n  indented text\n\tat last\natari.bin\n"
             "hidearea.bin\nat 5 pm\nat bedtime\n" + Cp866("; ПРОШИВКА для стенда\n") +
                 // Р looks like P, which no keyword holds, not like R.
                 "HideA" + Cp866("Р") + "eaBegin:\nAT 0000h\nboot.bin\n",
             "", 0, Image({{0, kBoot}}), {{"boot.bin", kBoot}}, Names::kAny, "outname.bin"}),
    CaseName);

// A line that is plainly a keyword or an entry with a slip: reported once,
// as the user wrote it, and read as nothing, so that the image is the one
// it has always been.
Case NearMiss(const char* name, const std::string& line, const std::string& start = "") {
  return Case{name, start + kHeader + line + "AT 0000h\nboot.bin\n", IniLineError(line), 0, Image({{0, kBoot}})};
}

INSTANTIATE_TEST_SUITE_P(
    NearMissLines, RomweldCase,
    testing::Values(
        NearMiss("ValueOnTheKeywordLine", "HideAreaBegin: 1000h\n"), NearMiss("KeywordWithoutColon", "HideAreaBegin\n"),
        NearMiss("BlankBeforeColon", "HideAreaBegin :\n"), NearMiss("BlankBeforeKeyword", " HideAreaBegin:\n"),
        NearMiss("TabBeforeKeyword", "\tOUTNAME:\n"), NearMiss("OtherWordInTheKeyword", "HideAreaStart:\n"),
        NearMiss("BlanksInsideTheKeyword", "Hide Area Begin:\n"), NearMiss("EqualsForColon", "HideAreaBegin=1000h\n"),
        NearMiss("TextAfterTheColon", "OUTNAME:x.bin\n"),
        NearMiss("CyrillicLetterInKeyword", "HideAreaB" + Cp866("е") + "gin:\n"),
        NearMiss("Utf8CyrillicLetterInKeyword", "Нide" "AreaEnd:\n", kBom),
        NearMiss("AtAfterBlanks", "  AT 1000h\n"), NearMiss("AtAfterTab", "\tAT 1000h\n"),
        NearMiss("CyrillicAt", Cp866("АТ") + " 1000h\n"), NearMiss("HalfCyrillicAt", Cp866("А") + "T 1000h\n"),
        NearMiss("Utf8CyrillicAt", "АТ 1000h\n", kBom),
        // EF BB without BF is no mark: code page 866's "я╗" starts the file.
        NearMiss("CyrillicAtAfterHalfAMark", Cp866("АТ") + " 1000h\n", Cp866("я╗\n")),
        NearMiss("LowerCaseAtWithDigits", "at1000h\n"), NearMiss("LowerCaseAtWithColon", "at:1000h\n"),
        NearMiss("LowerCaseAtWithoutH", "at 1000\n"), NearMiss("LowerCaseAtShortAddress", "at 10h\n"),
        // Code page 866's no-break space (FFh), as EDIT types it, is a blank.
        NearMiss("LowerCaseAtNoBreakSpace", "at\xff" "1000h\n"),
        // Already reported, as lines that begin with "A" and are no entry.
        NearMiss("AtFollowedByNoBreakSpace", "AT\xff" "1000h\n"), NearMiss("AtFollowedByColon", "AT:1000h\n"),
        NearMiss("AtFollowedByDigits", "AT1000h\n"), NearMiss("AtInMixedCase", "At 1000h\n")),
    CaseName);

// --- Text of two encodings in one file --------------------------------------------

// cmd's `echo ... >> romweld.ini` writes 8-bit text, PowerShell 5.1's `>>`
// UTF-16LE with its byte order mark (its documented default: PowerShell
// cannot be had here). Appended to a file of the other kind, the entries are
// lost as they always were, and the first line that shows it says so, once.
const std::string kAppended = "AT 0100h\r\nmain.bin\r\n";

INSTANTIATE_TEST_SUITE_P(
    MixedEncodings, RomweldCase,
    testing::Values(
        // The 8-bit CR LF is one unit; there is no line end in UTF-16 then.
        Case{"Utf16ThenEcho", Utf16(kHeader + "AT 0000h\r\nboot.bin\r\n", true) + kAppended,
             IniLineError(tooltest::Iconv(kAppended, "UTF-16LE", "UTF-8")), 0, Image({{0, kBoot}})},
        Case{"Utf16BigEndianThenEcho", Utf16(kHeader + "AT 0000h\nboot.bin\n", false) + kAppended,
             IniLineError(tooltest::Iconv(kAppended, "UTF-16BE", "UTF-8")), 0, Image({{0, kBoot}})},
        Case{"Utf16WithAnOddLastByte", Utf16(kHeader + "AT 0000h\nboot.bin\n", true) + "x",
             IniLineError("\xef\xbf\xbd"), 0, Image({{0, kBoot}})},
        // NUL bytes in 8-bit text; the line is shown without them.
        Case{"EchoThenPowerShell", kHeader + "AT 0000h\nboot.bin\n" + "\xff\xfe" +
                                       tooltest::Iconv(kAppended, "UTF-8", "UTF-16LE"),
             IniLineError("\xff\xfe" "AT 0100h\n"), 0, Image({{0, kBoot}})},
        Case{"EchoThenUtf16WithoutMark", kHeader + "AT 0000h\nboot.bin\n" + tooltest::Iconv(kAppended, "UTF-8", "UTF-16LE"),
             IniLineError("AT 0100h\n"), 0, Image({{0, kBoot}})},
        // One encoding throughout: no word.
        Case{"PowerShellAlone", Utf16(kHeader + "AT 0000h\r\nboot.bin\r\n" + kAppended, true), "", 0,
             Image({{0, kBoot}, {0x100, kMain}})},
        Case{"Cp866BoxesAlone", Cp866("; ╔════════╗\n; ║ стенд  ║\n; ╚════════╝\n") + kHeader + "AT 0000h\nboot.bin\n",
             "", 0, Image({{0, kBoot}})}),
    CaseName);

// The same with cmd itself, under Wine, as people append to a romweld.ini
// that Notepad saved as "Unicode".
TEST(RomweldMixedEncodings, CmdEchoAfterUtf16) {
  if (!tooltest::WindowsBuild()) GTEST_SKIP() << "runs cmd, under Wine";
  ScratchDir dir;
  const std::string utf16 = Utf16(kHeader + "AT 0000h\r\nboot.bin\r\n", true);
  dir.Write("romweld.ini", utf16);
  dir.Write("boot.bin", kBoot);
  dir.Write("main.bin", kMain);
  for (const char* line : {"AT 0100h", "main.bin"}) {
    tooltest::RunTool("CMD_EXE", "cmd", {"/c", std::string("echo ") + line + ">>romweld.ini"}, {.cwd = dir.path()});
  }
  const std::string ini = dir.Read("romweld.ini");
  ASSERT_EQ(ini.substr(utf16.size()), "AT 0100h\r\nmain.bin\r\n") << "cmd wrote something else";
  const RunResult run = RunRomweld({.cwd = dir.path()});
  EXPECT_EQ(run.out, ConsoleText(IniLineError(tooltest::Iconv(ini.substr(utf16.size()), "UTF-16LE", "UTF-8"))));
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(dir.Read("out.bin") == Image({{0, kBoot}})) << "image bytes differ";
}

// --- Configuration and files that cannot be used ------------------------------------

TEST(Romweld, MissingConfiguration) {
  ScratchDir dir;
  const RunResult run = RunRomweld({.cwd = dir.path()});
  EXPECT_EQ(run.out, CannotOpen("romweld.ini"));
  EXPECT_EQ(run.status, 1);
}

TEST(Romweld, DirectoriesCannotBeOpened) {
  ScratchDir dir;
  std::filesystem::create_directory(dir / "romweld.ini");
  const RunResult ini_dir = RunRomweld({.cwd = dir.path()});
  EXPECT_EQ(ini_dir.out, CannotOpen("romweld.ini"));
  EXPECT_EQ(ini_dir.status, 1);

  ScratchDir blocks;
  std::filesystem::create_directory(blocks / "sub");
  blocks.Write("romweld.ini", kHeader + "AT 0000h\nsub\n");
  const RunResult block_dir = RunRomweld({.cwd = blocks.path()});
  EXPECT_EQ(block_dir.out, CannotOpen("sub"));
  EXPECT_EQ(block_dir.status, 4);
  EXPECT_FALSE(blocks.Exists("out.bin"));
}

// The same, for a case that names a file through a link, which DOS has
// not: DOSBox's host mount shows a link on the host as a file of its own,
// so a DOS build cannot tell it from its target.
std::optional<std::string> CannotRunLinked(Names rules, bool link) {
  if (link && tooltest::DosBuild()) return "DOS has no links, and DOSBox shows the host's as files of their own";
  return CannotRun(rules, std::vector<std::string>{});
}

// A name for the configuration that the output must not be.
struct Spelling {
  const char* label;
  const char* name;
  Names names = Names::kAny;
  bool link = false;
};

void PrintTo(const Spelling& s, std::ostream* os) { *os << s.label; }

// Creating the image would empty the configuration it is built from.
class RomweldOutputIsTheConfiguration : public testing::TestWithParam<Spelling> {};

TEST_P(RomweldOutputIsTheConfiguration, Refused) {
  const std::string name = GetParam().name;
  if (const auto why = CannotRunLinked(GetParam().names, GetParam().link)) GTEST_SKIP() << *why;
  ScratchDir dir;
  const std::string ini = "OUTNAME:\n" + name + "\nAT 0000h\nboot.bin\n";
  dir.Write("romweld.ini", ini);
  dir.Write("boot.bin", kBoot);
  std::filesystem::create_hard_link(dir / "romweld.ini", dir / "link.ini");
  const RunResult run = RunRomweld({.cwd = dir.path()});
  EXPECT_EQ(run.out, ConsoleText(CannotOpen(name, kConfiguration)));
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(dir.Read("romweld.ini"), ini);
}

INSTANTIATE_TEST_SUITE_P(Spellings, RomweldOutputIsTheConfiguration,
                         testing::Values(Spelling{"SameName", "romweld.ini"}, Spelling{"DotSlash", "./romweld.ini"},
                                         Spelling{"HardLink", "link.ini", Names::kAny, true},
                                         Spelling{"OtherCase", "ROMWELD.INI", Names::kDosOrWindows},
                                         Spelling{"DotDot", "sub\\..\\romweld.ini", Names::kDosOrWindows}),
                         [](const auto& param_info) { return std::string(param_info.param.label); });

// Creating the image would destroy a block file before the block pass
// reads it: the output is checked against the file of every block entry,
// whatever its address, by file identity.
struct OutputCase {
  const char* name;
  std::string output;
  std::string entries;
  Names names = Names::kAny;
  bool link = false;  // through link.bin or sym.bin
};

void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }

class RomweldOutputIsABlock : public testing::TestWithParam<OutputCase> {};

TEST_P(RomweldOutputIsABlock, RefusedAndEveryFileKept) {
  const OutputCase& c = GetParam();
  if (const auto why = CannotRunLinked(c.names, c.link)) GTEST_SKIP() << *why;
  ScratchDir dir;
  const std::string ini = "OUTNAME:\n" + c.output + "\n" + c.entries;
  dir.Write("romweld.ini", ini);
  dir.Write("boot.bin", kBoot);
  dir.Write("main.bin", kMain);
  std::filesystem::create_hard_link(dir / "main.bin", dir / "link.bin");
  std::filesystem::create_symlink("main.bin", dir / "sym.bin");
  const RunResult run = RunRomweld({.cwd = dir.path()});
  EXPECT_EQ(run.out, ConsoleText(CannotOpen(c.output, kBlockFile)));
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(dir.Read("main.bin"), kMain);
  EXPECT_EQ(dir.Read("boot.bin"), kBoot);
  EXPECT_EQ(dir.Read("romweld.ini"), ini);
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 5u) << "a file was created";
}

const std::string kTwoBlocks = "AT 0000h\nboot.bin\nAT 4000h\nmain.bin\n";

INSTANTIATE_TEST_SUITE_P(
    Identity, RomweldOutputIsABlock,
    testing::Values(OutputCase{"SameName", "main.bin", kTwoBlocks},
                    OutputCase{"DotSlash", "./main.bin", kTwoBlocks},
                    OutputCase{"HardLink", "link.bin", kTwoBlocks, Names::kAny, true},
                    OutputCase{"SymbolicLink", "sym.bin", kTwoBlocks, Names::kAny, true},
                    OutputCase{"BlockNamedByALink", "main.bin", "AT 0000h\nsym.bin\n", Names::kAny, true},
                    // Every entry counts, even one the block pass would never reach.
                    OutputCase{"EntryPastAnAddressError", "main.bin", "AT 4000h\nboot.bin\nAT 0000h\nmain.bin\n"},
                    OutputCase{"EntryPastAMissingBlock", "main.bin", "AT 0000h\nnone.bin\nAT 1000h\nmain.bin\n"},
                    OutputCase{"OtherCase", "MAIN.Bin", kTwoBlocks, Names::kDosOrWindows},
                    OutputCase{"OtherCaseAndBackslash", ".\\MAIN.BIN", kTwoBlocks, Names::kDosOrWindows}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Where the output is no block's file, it is written as before.
INSTANTIATE_TEST_SUITE_P(
    OutputBesideBlocks, RomweldCase,
    testing::Values(
        // A name that only a comment or a value line mentions is no entry.
        Case{"NamedInACommentOnly", "OUTNAME:\nmain.bin\n; main.bin\nAT 0000h\nboot.bin\nOUTNAME:\nmain.bin\n", "", 0,
             Image({{0, kBoot}}), {{"boot.bin", kBoot}, {"main.bin", kMain}}, Names::kAny, "main.bin"},
        // A block named like an output that does not exist yet is the image itself.
        Case{"OutputNotThereYet", "OUTNAME:\nnew.bin\nAT 0000h\nboot.bin\nAT 0100h\nnew.bin\n", CannotOpen("new.bin"), 4,
             std::nullopt, {{"boot.bin", kBoot}}, Names::kAny, "new.bin", false},
        Case{"OtherCaseOnPosix", "OUTNAME:\nMAIN.BIN\n" + kTwoBlocks, "", 0, Image({{0, kBoot}, {0x4000, kMain}}),
             {{"boot.bin", kBoot}, {"main.bin", kMain}}, Names::kPosix, "MAIN.BIN"}),
    CaseName);

TEST(Romweld, ArgumentsAreIgnored) {
  ScratchDir dir;
  dir.Write("romweld.ini", kHeader + "AT 0000h\nboot.bin\n");
  dir.Write("boot.bin", kBoot);
  // "/?" is a file name on POSIX systems, as an argument it is ignored.
  const std::vector<std::string> args =
      tooltest::WindowsBuild() || tooltest::DosBuild() ? std::vector<std::string>{"other.ini", "-h"}
                                                       : std::vector<std::string>{"/?", "-h"};
  const RunResult run = RunRomweld({.cwd = dir.path()}, args);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(dir.Read("out.bin"), Image({{0, kBoot}}));
}

// A first argument that asks for help prints the usage text, and the job
// is not run: no file changes.
TEST(Romweld, HelpTouchesNoFile) {
  const std::string usage = ConsoleText(Cp866(
      "\nФормат командной строки - \n"
      "  romweld.exe\n"
      "   читает romweld.ini в текущем каталоге и записывает\n"
      "   образ ПЗУ в файл, названный в нём после OUTNAME:\n"
      "   коды возврата:\n"
      "     0 - образ записан\n"
      "     1 - нет romweld.ini или в нём нет OUTNAME:\n"
      "     2 - не могу создать файл образа\n"
      "     3 - не могу снова открыть romweld.ini\n"
      "     4 - образ не такой, как задано (см. сообщения)\n"
      "\n"));
  std::vector<std::vector<std::string>> asks = {{"--help"}, {"--help", "more"}};
  if (tooltest::WindowsBuild() || tooltest::DosBuild()) asks.push_back({"/?"});
  for (const auto& args : asks) {
    SCOPED_TRACE(args.size() == 1 ? args[0] : args[0] + " " + args[1]);
    ScratchDir dir;
    dir.Write("romweld.ini", kHeader + "AT 0000h\nboot.bin\n");
    dir.Write("boot.bin", kBoot);
    dir.Write("out.bin", "earlier");
    const RunResult run = RunRomweld({.cwd = dir.path()}, args);
    EXPECT_EQ(run.out, usage);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(dir.Read("out.bin"), "earlier");
  }
}

// On a CPU older than the 386 the DOS program says so and ends with status
// 1 before it has touched a file: the job, an earlier image and the rest of
// the folder stay as they were. A program that went on would hang there,
// hence the short bound.
TEST(Romweld, CpuBefore386IsToldAndNothingTouched) {
  if (const auto why = tooltest::NoCpuBefore386()) GTEST_SKIP() << *why;
  for (const char* cpu : tooltest::kCpusBefore386) {
    SCOPED_TRACE(cpu);
    ScratchDir dir;
    dir.Write("romweld.ini", kHeader + "AT 0000h\nboot.bin\n");
    dir.Write("boot.bin", kBoot);
    dir.Write("out.bin", "earlier");
    const std::vector<std::string> before = Listing(dir);
    const RunResult run = RunRomweld({.cwd = dir.path(), .env = {std::string("DOSBOX_X_CPU=") + cpu, "DOSBOX_TIMEOUT=60"}});
    EXPECT_EQ(run.out, tooltest::CpuTooOld());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(dir.Read("out.bin"), "earlier");
    EXPECT_EQ(Listing(dir), before);
  }
}

// Reading a process's own memory from offset 0 fails with EIO: a real read
// error on a file that opened fine. Under Wine, /proc and /dev/full are
// reached through the Z: drive, so the Windows build meets the same faults.
// DOSBox reaches no file outside the folders it mounts, and takes a failed
// read on the host for the end of the file.
constexpr const char* kNoProcOnDos = "DOS has no /proc, and DOSBox reports a failed read on the host as the end";
TEST(Romweld, ReadErrorsAreReported) {
  if (tooltest::DosBuild()) GTEST_SKIP() << kNoProcOnDos;
  ScratchDir dir;
  dir.Write("romweld.ini", kHeader + "AT 0000h\nboot.bin\nAT 0100h\n/proc/self/mem\nAT 0200h\nmain.bin\n");
  dir.Write("boot.bin", kBoot);
  dir.Write("main.bin", kMain);
  const RunResult block = RunRomweld({.cwd = dir.path()});
  EXPECT_EQ(block.out, ConsoleText(OnNewLine(CannotRead("/proc/self/mem"))));
  EXPECT_EQ(block.status, 4);
  EXPECT_FALSE(dir.Exists("out.bin"));

  ScratchDir link;
  std::filesystem::create_symlink("/proc/self/mem", link / "romweld.ini");
  const RunResult ini = RunRomweld({.cwd = link.path()});
  EXPECT_EQ(ini.out, ConsoleText(OnNewLine(CannotRead("romweld.ini"))));
  EXPECT_EQ(ini.status, 1);
}

// /dev/full fails every write; a Windows build refuses it as a device.
TEST(Romweld, WriteFailuresAreReported) {
  if (tooltest::WindowsBuild()) GTEST_SKIP() << "a device is refused as the output on Windows (DevicesAreRefused)";
  if (tooltest::DosBuild()) GTEST_SKIP() << "DOS has no /dev/full; a full disk fails the writes there (FullDiskIsReported)";
  ScratchDir dir;
  dir.Write("romweld.ini", "OUTNAME:\n/dev/full\n");
  const RunResult fill = RunRomweld({.cwd = dir.path()});
  EXPECT_EQ(fill.out, ConsoleText(CannotWrite("/dev/full")));
  EXPECT_EQ(fill.status, 4);

  // A block longer than the stream's buffer fails while it is copied; the
  // pass goes on to the final fill, which fails again.
  dir.Write("big.bin", Pattern(20000, 1));
  dir.Write("romweld.ini", "OUTNAME:\n/dev/full\nAT 0000h\nbig.bin\n");
  const RunResult copy = RunRomweld({.cwd = dir.path()});
  EXPECT_EQ(copy.out, ConsoleText(CannotWrite("/dev/full") + CannotWrite("/dev/full")));
  EXPECT_EQ(copy.status, 4);
}

// A disk that fills up, on every build: 8 KiB hold an eighth of the image.
TEST(Romweld, FullDiskIsReported) {
  if (const auto why = tooltest::NotInMemory("a full disk")) GTEST_SKIP() << *why;
  ScratchDir dir;
  const tooltest::TinyFileSystem disk(dir / "disk", 8 * 1024);
  if (disk.unavailable()) GTEST_SKIP() << *disk.unavailable();
  // Relative, so that DOS finds it in its drive C:, the folder.
  const std::string image = "disk/out.bin";
  dir.Write("romweld.ini", "OUTNAME:\n" + image + "\n");
  const RunResult fill = RunRomweld({.cwd = dir.path()});
  EXPECT_EQ(fill.out, ConsoleText(CannotWrite(image)));
  EXPECT_EQ(fill.status, 4);

  // The copy fails at 8 KiB, and the final fill again.
  dir.Write("big.bin", Pattern(20000, 1));
  dir.Write("romweld.ini", "OUTNAME:\n" + image + "\nAT 0000h\nbig.bin\n");
  const RunResult copy = RunRomweld({.cwd = dir.path()});
  EXPECT_EQ(copy.out, ConsoleText(CannotWrite(image) + CannotWrite(image)));
  EXPECT_EQ(copy.status, 4);
}

// Inputs are opened for reading only. As root every file is writable, so
// these run as an unprivileged user: the scratch files belong to root and
// may only be read by that user.
TEST(Romweld, ReadOnlyInputsAreRead) {
  const auto prefix = tooltest::UnprivilegedPrefix();
  if (!prefix) GTEST_SKIP() << "cannot run as an unprivileged user here";
  if (const auto why = tooltest::NotInMemory("a file that its user may not read")) GTEST_SKIP() << *why;
  namespace fs = std::filesystem;
  const auto read_only = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  ScratchDir dir;
  fs::permissions(dir.path(), fs::perms::all);
  dir.Write("romweld.ini", kHeader + "AT 0000h\nboot.bin\nAT 0100h\nsecret.bin\n");
  dir.Write("boot.bin", kBoot);
  dir.Write("secret.bin", kMain);
  fs::permissions(dir / "romweld.ini", read_only);
  fs::permissions(dir / "boot.bin", read_only);
  fs::permissions(dir / "secret.bin", fs::perms::none);

  const RunResult run = RunRomweld({.cwd = dir.path(), .prefix = *prefix});
  EXPECT_EQ(run.out, CannotOpen("secret.bin"));
  EXPECT_EQ(run.status, 4);
  EXPECT_FALSE(dir.Exists("out.bin"));

  fs::permissions(dir / "romweld.ini", fs::perms::none);
  const RunResult unreadable_ini = RunRomweld({.cwd = dir.path(), .prefix = *prefix});
  EXPECT_EQ(unreadable_ini.out, CannotOpen("romweld.ini"));
  EXPECT_EQ(unreadable_ini.status, 1);
}

// An output that may not be written is refused, untouched, as creating it
// would have been. As root every POSIX file may be written, so this runs as
// an unprivileged user; DOSBox's host mount shows no read-only attribute,
// but refuses to write a host file that its user may not write. Wine shows
// such a file as read-only, and opens it for writing as root all the same:
// the Windows build looks at the attribute itself.
TEST(Romweld, ReadOnlyOutputIsRefused) {
  const auto prefix = tooltest::WindowsBuild() ? std::optional(std::vector<std::string>{}) : tooltest::UnprivilegedPrefix();
  if (!prefix) GTEST_SKIP() << "cannot run as an unprivileged user here";
  namespace fs = std::filesystem;
  ScratchDir dir;
  fs::permissions(dir.path(), fs::perms::all);
  dir.Write("romweld.ini", kHeader + "AT 0000h\nboot.bin\n");
  dir.Write("boot.bin", kBoot);
  dir.Write("out.bin", kEarlierImage);
  fs::permissions(dir / "out.bin", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const std::vector<std::string> before = Listing(dir);
  const RunResult run = RunRomweld({.cwd = dir.path(), .prefix = *prefix});
  EXPECT_EQ(run.out, CannotOpen("out.bin"));
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(dir.Read("out.bin") == kEarlierImage) << "the output changed";
  EXPECT_EQ(Listing(dir), before);
}

// --- What becomes of an earlier image --------------------------------------------

constexpr const char* kNoLinksOnDos = "DOS has no links, and DOSBox shows the host's as files of their own";

// The image is written beside the output and renamed in: what was there
// before is replaced whole, or, after a failure, kept (RunCase tries every
// failing row over an earlier image).
const std::string kTypical = kHeader + "AT 0000h\nboot.bin\nAT 0100h\nmain.bin\n";
const std::string kTypicalImage = Image({{0, kBoot}, {0x100, kMain}});

void WriteTypicalJob(const ScratchDir& dir) {
  dir.Write("romweld.ini", kTypical);
  dir.Write("boot.bin", kBoot);
  dir.Write("main.bin", kMain);
}

// No file but the image may be new in `dir`.
void ExpectNoNewFile(const std::filesystem::path& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    EXPECT_EQ(entry.path().filename().string().find(".romweld-"), std::string::npos) << entry.path();
  }
}

TEST(RomweldEarlierImage, RebuiltExactlyOverALongerOne) {
  const ScratchDir dir;
  WriteTypicalJob(dir);
  dir.Write("out.bin", kEarlierImage);
  const RunResult run = RunRomweld({.cwd = dir.path()});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(dir.Read("out.bin") == kTypicalImage) << "the image differs";
  ExpectNoNewFile(dir.path());
}

// Its permission bits stay; a new image gets those of any new file.
TEST(RomweldEarlierImage, KeepsItsPermissionBits) {
  if (const auto why = CannotRun(Names::kPosix, {})) GTEST_SKIP() << *why;
  namespace fs = std::filesystem;
  const ScratchDir dir;
  WriteTypicalJob(dir);
  dir.Write("out.bin", kEarlierImage);
  fs::permissions(dir / "out.bin", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(RunRomweld({.cwd = dir.path()}).status, 0);
  EXPECT_EQ(fs::status(dir / "out.bin").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  // A umask that leaves group write: a new image gets it, as any new file does.
  const mode_t mask = umask(002);
  fs::remove(dir / "out.bin");
  EXPECT_EQ(RunRomweld({.cwd = dir.path()}).status, 0);
  umask(mask);
  EXPECT_EQ(static_cast<mode_t>(fs::status(dir / "out.bin").permissions()), mode_t{0664});
}

// A hard link is another name of the earlier file, which the new image
// does not overwrite.
TEST(RomweldEarlierImage, HardLinkKeepsTheEarlierImage) {
  if (const auto why = CannotRunLinked(Names::kAny, true)) GTEST_SKIP() << *why;
  const ScratchDir dir;
  WriteTypicalJob(dir);
  dir.Write("out.bin", kEarlierImage);
  std::filesystem::create_hard_link(dir / "out.bin", dir / "copy.bin");
  EXPECT_EQ(RunRomweld({.cwd = dir.path()}).status, 0);
  EXPECT_TRUE(dir.Read("out.bin") == kTypicalImage) << "the image differs";
  EXPECT_TRUE(dir.Read("copy.bin") == kEarlierImage) << "the link's file changed";
}

// Not a regular file: written directly, as there is nothing to keep.
TEST(RomweldEarlierImage, DevNullIsWrittenDirectly) {
  if (const auto why = CannotRun(Names::kPosix, {})) GTEST_SKIP() << *why;
  const ScratchDir dir;
  WriteTypicalJob(dir);
  dir.Write("romweld.ini", "OUTNAME:\n/dev/null\n" + kTypical.substr(kHeader.size()));
  const RunResult run = RunRomweld({.cwd = dir.path()});
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
  ExpectNoNewFile(dir.path());
}

// A symbolic link named as the output stays one: the image replaces the
// link's target, and is made beside it.
TEST(RomweldEarlierImage, LinkedOutputReplacesItsTarget) {
  if (tooltest::DosBuild()) GTEST_SKIP() << kNoLinksOnDos;
  ScratchDir dir;
  std::filesystem::create_directory(dir / "real");
  dir.Write("real/image.bin", kEarlierImage);
  std::filesystem::create_symlink("real/image.bin", dir / "out.bin");
  dir.Write("romweld.ini", kHeader + "AT 0000h\nboot.bin\n");
  dir.Write("boot.bin", kBoot);
  const RunResult run = RunRomweld({.cwd = dir.path()});
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "out.bin"));
  EXPECT_TRUE(dir.Read("real/image.bin") == Image({{0, kBoot}})) << "image bytes differ";
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "real"), {}), 1) << "a new file was left";
}

// A relative link is followed from its own folder, not from the current
// one, which may hold a file of the same name.
TEST(RomweldEarlierImage, LinkInAFolderIsFollowedFromThere) {
  if (const auto why = CannotRun(Names::kPosix, {})) GTEST_SKIP() << *why;
  ScratchDir dir;
  std::filesystem::create_directories(dir / "sub" / "real");
  std::filesystem::create_directory(dir / "real");
  dir.Write("sub/real/image.bin", kEarlierImage);
  dir.Write("real/image.bin", kEarlierImage);
  std::filesystem::create_symlink("real/image.bin", dir / "sub" / "out.bin");
  dir.Write("romweld.ini", "OUTNAME:\nsub/out.bin\nAT 0000h\nboot.bin\n");
  dir.Write("boot.bin", kBoot);
  const RunResult run = RunRomweld({.cwd = dir.path()});
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "sub" / "out.bin"));
  EXPECT_TRUE(dir.Read("sub/real/image.bin") == Image({{0, kBoot}})) << "the link's target differs";
  EXPECT_TRUE(dir.Read("real/image.bin") == kEarlierImage) << "the file of the same name changed";
}

// A folder made immutable (chattr +i) takes no new file even from root, as
// the tests run, while the files in it may still be written: it stands for
// a folder whose permissions or ACL deny creating files.
class ImmutableFolder {
 public:
  explicit ImmutableFolder(const std::filesystem::path& dir) : fd_(open(dir.c_str(), O_RDONLY | O_DIRECTORY)) {
    set_ = Change(FS_IMMUTABLE_FL, 0);
  }
  ~ImmutableFolder() {
    if (set_) Change(0, FS_IMMUTABLE_FL);
    if (fd_ >= 0) close(fd_);
  }
  ImmutableFolder(const ImmutableFolder&) = delete;
  ImmutableFolder& operator=(const ImmutableFolder&) = delete;
  bool set() const { return set_; }

 private:
  bool Change(int on, int off) const {
    int flags = 0;
    if (fd_ < 0 || ioctl(fd_, FS_IOC_GETFLAGS, &flags) != 0) return false;
    flags = (flags | on) & ~off;
    return ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
  }

  int fd_;
  bool set_ = false;
};

// Where no new file can be made beside an image that may be written, the
// image is written in place, as it always was; with no image there, the
// output is refused.
TEST(RomweldEarlierImage, FolderWithoutRoomForANewFileIsWrittenInPlace) {
  if (tooltest::DosBuild()) GTEST_SKIP() << "DOS folders have no permissions, and DOSBox maps none of the host's";
  ScratchDir dir;
  std::filesystem::create_directory(dir / "sub");
  dir.Write("romweld.ini", "OUTNAME:\nsub/out.bin\nAT 0000h\nboot.bin\n");
  dir.Write("boot.bin", kBoot);
  dir.Write("sub/out.bin", kEarlierImage);
  {
    const ImmutableFolder locked(dir / "sub");
    if (!locked.set()) GTEST_SKIP() << "cannot make a folder immutable here (root on ext4, tmpfs or the like)";
    const RunResult run = RunRomweld({.cwd = dir.path()});
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(dir.Read("sub/out.bin") == Image({{0, kBoot}})) << "image bytes differ";
  }
  std::filesystem::remove(dir / "sub/out.bin");
  const ImmutableFolder locked(dir / "sub");
  const RunResult none = RunRomweld({.cwd = dir.path()});
  EXPECT_EQ(none.out, ConsoleText(CannotOpen("sub/out.bin", kNoNewFile)));
  EXPECT_EQ(none.status, 2);
  EXPECT_FALSE(dir.Exists("sub/out.bin"));
}

// The attribute letters that Windows' attrib shows for `name`: "A", "H",
// "S" and the like, in the columns before the path.
std::string AttributesOf(const ScratchDir& dir, const std::string& name) {
  const std::string shown = tooltest::RunTool("ATTRIB_EXE", "attrib", {name}, {.cwd = dir.path()}).out;
  const std::size_t drive = shown.find(":\\");
  return drive == std::string::npos || drive == 0 ? "" : shown.substr(0, drive - 1);
}

// A rebuilt image keeps the earlier one's hidden and system attributes; a
// new image has neither.
TEST(RomweldEarlierImage, AttributesAreKept) {
  if (!tooltest::WindowsBuild()) GTEST_SKIP() << "file attributes of Windows";
  ScratchDir dir;
  dir.Write("romweld.ini", kHeader + "AT 0000h\nboot.bin\n");
  dir.Write("boot.bin", kBoot);
  const RunResult fresh = RunRomweld({.cwd = dir.path()});
  EXPECT_EQ(fresh.status, 0);
  const std::string new_image = AttributesOf(dir, "out.bin");
  EXPECT_EQ(new_image.find_first_of("HS"), std::string::npos) << new_image;
  // Wine's attrib takes one change per run.
  for (const char* change : {"+h", "+s"}) tooltest::RunTool("ATTRIB_EXE", "attrib", {change, "out.bin"}, {.cwd = dir.path()});
  ASSERT_EQ(AttributesOf(dir, "out.bin").find_first_of("HS"), 1u) << "attrib did not set them";
  dir.Write("boot.bin", kMain);
  const RunResult rebuilt = RunRomweld({.cwd = dir.path()});
  EXPECT_EQ(rebuilt.status, 0);
  EXPECT_TRUE(dir.Read("out.bin") == Image({{0, kMain}})) << "image bytes differ";
  const std::string kept = AttributesOf(dir, "out.bin");
  EXPECT_NE(kept.find('H'), std::string::npos) << kept;
  EXPECT_NE(kept.find('S'), std::string::npos) << kept;
}

// Ctrl+C while the image is written removes the new file and ends romweld
// as Ctrl+C ends a console program, with STATUS_CONTROL_C_EXIT (C000013Ah),
// of which the host sees the low byte. Wine turns a SIGINT of its process
// into CTRL_C_EVENT. The block, a hole of 2 GiB, takes seconds to copy; the
// signal comes as soon as the new file holds part of it.
TEST(RomweldEarlierImage, CtrlCRemovesTheNewFile) {
  if (!tooltest::WindowsBuild()) GTEST_SKIP() << "the Ctrl+C of a Windows console; POSIX signals have tests of their own";
  ScratchDir dir;
  dir.Write("romweld.ini", kHeader + "AT 0000h\nhole.bin\n");
  dir.Write("hole.bin", "");
  std::filesystem::resize_file(dir / "hole.bin", std::uint64_t{1} << 31);
  dir.Write("out.bin", kEarlierImage);
  const std::vector<std::string> before = Listing(dir);
  // The shell's process becomes Wine's, and then the program's.
  ScratchDir side;
  const std::string pid_file = side / "pid";
  const std::vector<std::string> prefix = {"timeout", "--signal=KILL", "120", "sh", "-c",
                                           "echo $$ > \"$0\" && exec \"$@\"", pid_file};
  std::atomic<bool> ended = false;
  RunResult run;
  std::thread romweld([&] {
    run = RunRomweld({.cwd = dir.path(), .prefix = prefix});
    ended = true;
  });
  const auto begun = [&] {
    for (const std::string& name : Listing(dir)) {
      if (name.rfind(".out.bin.romweld-", 0) == 0 && std::filesystem::file_size(dir / name) > 0) return true;
    }
    return false;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!ended && !begun() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const bool interrupted = !ended && begun();
  if (interrupted) kill(static_cast<pid_t>(std::stoi(side.Read("pid"))), SIGINT);
  romweld.join();
  ASSERT_TRUE(interrupted) << "no new file seen while romweld ran";
  EXPECT_EQ(run.status, 0x3A);
  EXPECT_TRUE(dir.Read("out.bin") == kEarlierImage) << "the earlier image changed";
  EXPECT_EQ(Listing(dir), before);
}

// --- A last block past 2 GiB ----------------------------------------------------

// Reads an image from `fd` to its end, comparing each piece as it comes with
// `expected(offset, size)`; the image is never held whole.
struct StreamedImage {
  std::uint64_t size = 0;
  std::optional<std::uint64_t> first_difference;
};

template <typename Expected>
StreamedImage CompareStream(int fd, const Expected& expected) {
  StreamedImage image;
  std::string chunk(1 << 20, '\0');
  for (ssize_t got; (got = read(fd, chunk.data(), chunk.size())) > 0;) {
    const auto size = static_cast<std::size_t>(got);
    const std::string want = expected(image.size, size);
    if (!image.first_difference && chunk.compare(0, size, want) != 0) {
      std::size_t at = 0;
      while (chunk[at] == want[at]) ++at;
      image.first_difference = image.size + at;
    }
    image.size += size;
  }
  return image;
}

// A block file past 2 GiB, where a 32-bit off_t would fail to open it, is
// copied whole as the last block. The image, as large, goes into a FIFO that
// the test reads as romweld writes, so it needs no disk space; only a
// Windows build, which cannot open a FIFO, writes it to a file.
TEST(Romweld, LastBlockPastTwoGibibytes) {
  if (tooltest::DosBuild()) GTEST_SKIP() << "no FIFO on DOS, and DOSBox would take some seven minutes to write 2 GiB";
  static constexpr std::uint64_t kBlockAt = 0x100;
  constexpr std::uint64_t kImageLength = kBlockAt + tooltest::kLargeFileSize;
  ScratchDir dir;
  if (const auto why = tooltest::WriteLargeFile(dir / "large.bin")) GTEST_SKIP() << *why;
  const bool to_fifo = !tooltest::WindowsBuild();
  if (!to_fifo) {
    if (const auto why = tooltest::NoRoomFor(dir.path(), kImageLength)) GTEST_SKIP() << *why;
  } else {
    ASSERT_EQ(mkfifo((dir / "image.bin").c_str(), 0600), 0);
  }
  dir.Write("romweld.ini", "OUTNAME:\nimage.bin\nAT 0000h\nboot.bin\nAT 0100h\nlarge.bin\n");
  dir.Write("boot.bin", kBoot);
  const std::string head = Image({{0, kBoot}}).substr(0, kBlockAt);
  const auto expected = [&head](std::uint64_t offset, std::size_t size) {
    std::string bytes;
    if (offset < kBlockAt) bytes = head.substr(static_cast<std::size_t>(offset), size);
    const std::uint64_t from = std::max(offset, kBlockAt);
    return bytes + tooltest::LargeFileBytes(from - kBlockAt, size - bytes.size());
  };
  const auto compare_image = [&] {
    const int fd = open((dir / "image.bin").c_str(), O_RDONLY);  // a FIFO: waits for romweld's open
    if (fd < 0) return StreamedImage{};
    // Fewer switches between writer and reader (the request may be refused).
    if (to_fifo) fcntl(fd, F_SETPIPE_SZ, 1 << 20);
    const StreamedImage image = CompareStream(fd, expected);
    close(fd);
    return image;
  };

  StreamedImage image;
  std::thread reader;
  if (to_fifo) reader = std::thread([&] { image = compare_image(); });
  const RunResult run = RunRomweld({.cwd = dir.path(), .prefix = tooltest::LargeFileTimeLimit()});
  if (to_fifo) {
    // Should romweld never have opened the FIFO, this releases the reader.
    const int unblock = open((dir / "image.bin").c_str(), O_WRONLY | O_NONBLOCK);
    if (unblock >= 0) close(unblock);
    reader.join();
  } else {
    image = compare_image();
  }
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(image.size, kImageLength);
  EXPECT_FALSE(image.first_difference) << "the image differs from byte " << image.first_difference.value_or(0);
}

// --- Hostile configurations, end to end ------------------------------------------

// Each hostile run is bounded: killed after 60 s (180 s under an emulator,
// where DOSBox reads a 10 MB romweld.ini five times in some 30 s), no file
// beyond 4 MiB, and an address space of 8 MiB, below the 10 MB line, so a
// tool that held a whole line or image in memory would fail (not under a
// sanitizer or an emulator, which reserve far more).
std::vector<std::string> Bounded() {
  std::vector<std::string> prefix = {"timeout", "--signal=KILL", tooltest::UnderLauncher() ? "180" : "60", "prlimit",
                                     "--fsize=4194304"};
  if (!tooltest::kSanitized && !tooltest::UnderLauncher()) prefix.emplace_back("--as=8388608");
  prefix.emplace_back("--");
  return prefix;
}

class RomweldHostile : public testing::TestWithParam<Case> {};
TEST_P(RomweldHostile, DocumentedOutcomeWithinBounds) {
  // 13 s per MB there, where DOSBox 0.74 takes 4: a busy machine would
  // pass the bound.
  if (tooltest::InDosboxX() && GetParam().ini.size() > 1'000'000) {
    GTEST_SKIP() << "DOSBox-X, which interprets every instruction, takes half a minute or more per run over a "
                    "romweld.ini of a megabyte, against the 60 s bound";
  }
  RunCase(GetParam(), Bounded());
}

// Every byte value but "A" (which would start a reported line), NUL (which
// marks text of another encoding) and 0x1A (which ends the file), in a
// fixed pseudo-random order.
std::string Garbage(std::size_t size) {
  std::string bytes(size, '\0');
  std::uint32_t state = 12345;
  for (char& byte : bytes) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<char>(state >> 24);
    if (byte == 'A' || byte == '\x1a' || byte == '\0') byte = '.';
  }
  return bytes;
}

// 4096 entries of 16 bytes each, every block file opened and closed in turn.
std::string ManyEntries() {
  std::string ini = kHeader;
  for (unsigned address = 0; address < 0x10000; address += 0x10) {
    char line[16];
    std::snprintf(line, sizeof line, "AT %04Xh\n", address);
    ini += std::string(line) + "boot.bin\n";
  }
  return ini;
}


INSTANTIATE_TEST_SUITE_P(
    Hostile, RomweldHostile,
    testing::Values(
        Case{"BinaryGarbage", kHeader + Garbage(1 << 20) + "\nAT 0000h\nboot.bin\n", "", 0, Image({{0, kBoot}})},
        Case{"GarbageWithoutOutname", Garbage(1 << 20), "", 1, std::nullopt},
        // A keyword ends at a NUL byte, and a line that starts with one is
        // passed over; the first line that holds one says so (UTF-16 text
        // written into an 8-bit file leaves them), shown without them.
        Case{"NulBytes", "OUTNAME:\0\nx.bin\nOUTNAME:\nout.bin\nAT 0000h\nboot.bin\n\0AT 0100h\nmain.bin\n"s,
             IniLineError("OUTNAME:\n"), 0, Image({{0, kBoot}})},
        // A name with a NUL byte in it would be cut there: refused.
        Case{"NulInOutputName", "OUTNAME:\nout.bin\0junk\nAT 0000h\nboot.bin\n"s, CannotOpen("out.bin", kNul), 2,
             std::nullopt},
        Case{"NulInBlockName", kHeader + "AT 0000h\nboot.bin\0junk\n"s, CannotOpen("boot.bin", kNul), 4, std::nullopt},
        Case{"NulInAddress", kHeader + "AT 00\0" "00h\nboot.bin\n"s, AtLineError("AT 00"), 4, std::nullopt},
        Case{"TenMegabyteLine", kHeader + std::string(10'000'000, 'x') + "\nAT 0000h\nboot.bin\n", "", 0,
             Image({{0, kBoot}})},
        // Only the first 127 characters are the name; the pass stops there.
        Case{"TenMegabyteName", kHeader + "AT 0000h\n" + std::string(10'000'000, 'n') + "\n",
             CannotOpen(std::string(127, 'n'), kTooLong), 4, std::nullopt},
        Case{"CtrlZInsideAnAddress", kHeader + "AT 00\x1a" "00h\nboot.bin\n", AtLineError("AT 00"), 4, std::nullopt},
        Case{"CtrlZInsideTheOutputName", "OUTNAME:\nou\x1at.bin\nAT 0000h\nboot.bin\n", "", 0, Image(), {},
             Names::kAny, "ou"},
        Case{"ThousandsOfEntries", ManyEntries(), "", 0, Repeat(kBoot, 4096)},
        Case{"ThousandsOfBadAtLines", kHeader + Repeat("AT zzzzh\n", 5000), Repeat(AtLineError("AT zzzzh"), 5000), 4,
             std::nullopt},
        Case{"HighBytesInAddresses", kHeader + "AT \x80" "000h\nAT 000\xffh\nAT 0000\xe0\nAT 0000h\nboot.bin\n",
             AtLineError("AT \x80" "000h") + AtLineError("AT 000\xffh") + AtLineError("AT 0000\xe0"), 4,
             std::nullopt},
        Case{"HighByteInHiddenArea", kHeader + "HideAreaBegin:\n\xc0" "000h\nHideAreaEnd:\n0010h\n",
             IniLineError("\xc0" "000h"), 4, std::nullopt},
        // A name of 300 characters is refused whole, as the first piece shows it.
        Case{"BlockNameOf300", kHeader + "AT 0000h\n" + kName127 + std::string(173, 'A') + "\n",
             CannotOpen(kName127, kTooLong), 4, std::nullopt, {{kName127, kBoot}}},
        Case{"OutputNameOf300", "OUTNAME:\n" + std::string(300, 'o') + "\n", CannotOpen(std::string(127, 'o'), kTooLong),
             2, std::nullopt, {}, Names::kAny, std::string(127, 'o')},
        // DOS and Windows drop the trailing dot (DOSBox's TRUENAME keeps it):
        // the output is the block, which must stay as it was.
        Case{"TrailingDotNamesTheBlock", "OUTNAME:\nMAIN.\nAT 0000h\nmain\n", CannotOpen("MAIN.", kBlockFile), 2, kMain,
             {{"main", kMain}}, Names::kDosOrWindows, "main"}),
    CaseName);

// Names with "../" and absolute names are opened as written.
TEST(RomweldHostilePaths, OpenedAsWritten) {
  if (tooltest::DosBuild()) GTEST_SKIP() << "the names lead out of the folder that DOSBox mounts as drive C:";
  ScratchDir dir;
  std::filesystem::create_directory(dir / "work");
  const std::string top = dir.path().string();
  dir.Write("boot.bin", kBoot);
  dir.Write("main.bin", kMain);
  dir.Write("work/romweld.ini", "OUTNAME:\n../out.bin\nAT 0000h\n../boot.bin\nAT 0100h\n" + top + "/main.bin\n");
  const RunResult relative = RunRomweld({.cwd = dir / "work", .prefix = Bounded()});
  EXPECT_EQ(relative.out, "");
  EXPECT_EQ(relative.status, 0);
  EXPECT_EQ(dir.Read("out.bin"), Image({{0, kBoot}, {0x100, kMain}}));

  dir.Write("work/romweld.ini", "OUTNAME:\n" + top + "/abs.bin\nAT 0000h\n../../" + top + "/none.bin\n");
  const RunResult absolute = RunRomweld({.cwd = dir / "work", .prefix = Bounded()});
  EXPECT_EQ(absolute.out, CannotOpen("../../" + top + "/none.bin"));
  EXPECT_EQ(absolute.status, 4);
  EXPECT_FALSE(dir.Exists("abs.bin"));
}

// A block file that is a FIFO is read to its end like any file: romweld
// waits for the writer, which here writes more than a pipe holds and closes.
TEST(RomweldHostilePaths, FifoBlockIsReadToItsEnd) {
  if (tooltest::WindowsBuild() || tooltest::DosBuild()) GTEST_SKIP() << "needs a POSIX FIFO";
  ScratchDir dir;
  ASSERT_EQ(mkfifo((dir / "fifo.bin").c_str(), 0600), 0);
  dir.Write("romweld.ini", kHeader + "AT 0000h\nfifo.bin\nAT C000h\nboot.bin\n");
  dir.Write("boot.bin", kBoot);
  const std::string data = Pattern(40000, 3);
  bool written = false;
  std::thread writer([&] {
    // Without a reader a non-blocking open fails; retry for at most 60 s.
    int fd = -1;
    for (int tries = 0; tries < 6000 && fd < 0; ++tries) {
      fd = open((dir / "fifo.bin").c_str(), O_WRONLY | O_NONBLOCK);
      if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (fd < 0) return;
    fcntl(fd, F_SETFL, 0);
    written = write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size());
    close(fd);
  });
  const RunResult run = RunRomweld({.cwd = dir.path(), .prefix = Bounded()});
  writer.join();
  EXPECT_TRUE(written);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(dir.Read("out.bin"), Image({{0, data}, {0xC000, kBoot}}));
}

// --- On a terminal ---------------------------------------------------------------

// Each of romweld's messages as a person sees it on a terminal, standard
// output being a pseudo-terminal, under every locale of
// tooltest::kTerminalLocales. The lines and names of romweld.ini are the
// user's bytes: a Linux build writes them as they are, a Windows console
// gets them decoded as they are opened.
struct TerminalCase {
  const char* name;
  std::optional<std::string> ini;  // nullopt: there is none
  tooltest::Shown shown;
  int status;
  bool linux_only = false;
};

void PrintTo(const TerminalCase& c, std::ostream* os) { *os << c.name; }

class RomweldOnTerminal : public testing::TestWithParam<TerminalCase> {};

TEST_P(RomweldOnTerminal, ShownAsAPersonReadsIt) {
  const TerminalCase& c = GetParam();
  if (c.linux_only && tooltest::WindowsBuild()) GTEST_SKIP() << "Linux only";
  tooltest::ExpectOnTerminal(
      [&](const std::vector<std::string>& env) {
        ScratchDir dir;
        if (c.ini) dir.Write("romweld.ini", *c.ini);
        dir.Write("boot.bin", kBoot);
        dir.Write("main.bin", kMain);
        return RunRomweld({.cwd = dir.path(), .env = env, .terminal = true});
      },
      c.shown, c.status);
}

const std::string kCp866Line = "ADDR " + Cp866("блок") + "\n";

INSTANTIATE_TEST_SUITE_P(
    Messages, RomweldOnTerminal,
    testing::Values(
        TerminalCase{"MissingConfiguration", std::nullopt, tooltest::CannotOpenShown("romweld.ini"), 1},
        // Nothing written: no newline either.
        TerminalCase{"ImageWrittenSilently", kHeader + "AT 0000h\nboot.bin\n", tooltest::Shown(), 0},
        // Not UTF-8: passed on as they are all the same.
        TerminalCase{"Cp866BlockName", kHeader + "AT 0000h\n" + Cp866("нет.bin") + "\n",
                     tooltest::CannotOpenShown(Cp866("нет.bin"), "нет.bin"), 4},
        TerminalCase{"Utf8BlockName", kHeader + "AT 0000h\nнет.bin\n", tooltest::CannotOpenShown("нет.bin"), 4},
        TerminalCase{"Cp1251Line", kHeader + "ADDR " + Cp1251("образ") + "\n",
                     tooltest::Shown()
                         .Text("\nОшибка в строке ")
                         .Bytes("romweld.ini")
                         .Text(":\n")
                         .Bytes("ADDR " + Cp1251("образ") + "\n", "ADDR образ\n")
                         .Text("\n"),
                     0},
        TerminalCase{"AddressError", kHeader + "AT FFF0h\nmain.bin\nAT FFFFh\nboot.bin\n",
                     tooltest::Shown().Text("\nошибка адреса!"), 4},
        // Ends in a newline: nothing is added.
        TerminalCase{"LineError", kHeader + kCp866Line,
                     tooltest::Shown()
                         .Text("\nОшибка в строке ")
                         .Bytes("romweld.ini")
                         .Text(":\n")
                         .Bytes(kCp866Line, "ADDR блок\n")
                         .Text("\n"),
                     0},
        TerminalCase{"ReadError", kHeader + "AT 0000h\n/proc/self/mem\n",
                     tooltest::Shown().Text("\nне могу прочитать файл ").Bytes("/proc/self/mem"), 4},
        TerminalCase{"WriteError", "OUTNAME:\n/dev/full\n",
                     tooltest::Shown().Text("\nне могу записать в файл ").Bytes("/dev/full"), 4, true}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A program reading a pipe gets the code page 866 bytes under a UTF-8
// locale as well, and no newline is added.
TEST(RomweldOnTerminal, PipeGetsTheCodePage866Bytes) {
  ScratchDir dir;
  dir.Write("romweld.ini", kHeader + "AT FFF0h\nmain.bin\nAT FFFFh\nboot.bin\n");
  dir.Write("boot.bin", kBoot);
  dir.Write("main.bin", kMain);
  const RunResult run = RunRomweld({.cwd = dir.path(), .env = tooltest::LocaleEnvironment("ru_RU.UTF-8")});
  EXPECT_EQ(run.out, ConsoleText(AddressError()));
  EXPECT_EQ(run.status, 4);
}

// An output that is a FIFO is written like a file, for a reader such as a
// programmer tool: telling it from the configuration must not open it.
TEST(RomweldHostilePaths, FifoOutputIsWritten) {
  if (tooltest::WindowsBuild() || tooltest::DosBuild()) GTEST_SKIP() << "needs a POSIX FIFO";
  ScratchDir dir;
  const auto fifo = dir / "out.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  dir.Write("romweld.ini", "OUTNAME:\nout.fifo\nAT 0000h\nboot.bin\n");
  dir.Write("boot.bin", kBoot);
  // The read end is open before romweld starts: a reader thread that came
  // to its open only after romweld had been and gone would wait for ever.
  // Linux reports no hang-up on it until a writer has come and gone.
  const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  std::string received;
  std::thread reader([&] {
    char chunk[4096];
    for (;;) {
      pollfd ready{.fd = fd, .events = POLLIN, .revents = 0};
      if (poll(&ready, 1, -1) < 0 && errno != EINTR) return;
      const ssize_t got = read(fd, chunk, sizeof chunk);
      if (got > 0) {
        received.append(chunk, static_cast<std::size_t>(got));
      } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
        return;  // every writer gone, or a failure
      }
    }
  });
  const RunResult run = RunRomweld({.cwd = dir.path(), .prefix = Bounded()});
  // Should romweld never have opened the FIFO, this writer's coming and
  // going releases the reader.
  const int unblock = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  if (unblock >= 0) close(unblock);
  reader.join();
  close(fd);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(received == Image({{0, kBoot}})) << received.size() << " bytes received";
}

// --- Devices ---------------------------------------------------------------------

// On DOS and Windows a device name, with any extension, opens a device: a
// serial port or the keyboard would wait, NUL would swallow the image. Each
// is refused like a file that cannot be opened.
INSTANTIATE_TEST_SUITE_P(
    Devices, RomweldHostile,
    testing::Values(
        Case{"AuxAsBlock", kHeader + "AT 0000h\nboot.bin\nAT 0100h\nAUX\n", CannotOpen("AUX", kIsDevice), 4, std::nullopt,
             {{"boot.bin", kBoot}}, Names::kDosOrWindows},
        Case{"Com1AsBlock", kHeader + "AT 0100h\nCOM1\n", CannotOpen("COM1", kIsDevice), 4, std::nullopt, {}, Names::kDosOrWindows},
        Case{"AuxWithExtensionAsBlock", kHeader + "AT 0000h\naux.bin\n", CannotOpen("aux.bin", kIsDevice), 4, std::nullopt, {},
             Names::kDosOrWindows},
        Case{"Com1WithExtensionAsBlock", kHeader + "AT 0000h\ncom1.bin\n", CannotOpen("com1.bin", kIsDevice), 4, std::nullopt, {},
             Names::kDosOrWindows},
        Case{"ConAsBlock", kHeader + "AT 0000h\nCON\n", CannotOpen("CON", kIsDevice), 4, std::nullopt, {}, Names::kDosOrWindows},
        Case{"NulAsBlock", kHeader + "AT 0000h\nnul.bin\n", CannotOpen("nul.bin", kIsDevice), 4, std::nullopt, {}, Names::kDosOrWindows},
        Case{"PrnAsBlock", kHeader + "AT 0000h\nPrn\n", CannotOpen("Prn", kIsDevice), 4, std::nullopt, {}, Names::kDosOrWindows},
        Case{"AuxAsOutput", "OUTNAME:\naux.bin\nAT 0000h\nboot.bin\n", CannotOpen("aux.bin", kIsDevice), 2, std::nullopt, {},
             Names::kDosOrWindows, "aux.bin"},
        Case{"NulAsOutput", "OUTNAME:\nNUL\n", CannotOpen("NUL", kIsDevice), 2, std::nullopt, {}, Names::kDosOrWindows, "NUL"},
        Case{"NulWithExtensionAsOutput", "OUTNAME:\nnul.bin\n", CannotOpen("nul.bin", kIsDevice), 2, std::nullopt, {},
             Names::kDosOrWindows, "nul.bin"},
        // A device that does not open: no printer here.
        Case{"Lpt1AsOutput", "OUTNAME:\nlpt1\nAT 0000h\nboot.bin\n", CannotOpen("lpt1", kIsDevice), 2, std::nullopt, {},
             Names::kDosOrWindows, "lpt1"},
        Case{"Com3AsBlock", kHeader + "AT 0000h\nCOM3\n", CannotOpen("COM3", kIsDevice), 4, std::nullopt, {}, Names::kDosPorts},
        Case{"Lpt3WithExtensionAsBlock", kHeader + "AT 0000h\nlpt3.bin\n", CannotOpen("lpt3.bin", kIsDevice), 4, std::nullopt,
             {}, Names::kDosPorts},
        Case{"Lpt2AsOutput", "OUTNAME:\nlpt2\nAT 0000h\nboot.bin\n", CannotOpen("lpt2", kIsDevice), 2, std::nullopt, {},
             Names::kDosPorts, "lpt2"},
        // Wine's /dev/full is a device too.
        Case{"DevFullAsOutput", "OUTNAME:\n/dev/full\n", CannotOpen("/dev/full", kIsDevice), 2, std::nullopt, {}, Names::kWindows,
             "full"},
        // Elsewhere a device is read like a file, as FIFOs are.
        Case{"DevNullAsBlockOnPosix", kHeader + "AT 0000h\n/dev/null\nAT 0010h\nboot.bin\n", "", 0,
             Image({{0x10, kBoot}}), {{"boot.bin", kBoot}}, Names::kPosix}),
    CaseName);

}  // namespace
