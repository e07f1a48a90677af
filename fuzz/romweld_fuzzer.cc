// libFuzzer target: arbitrary bytes as "romweld.ini", run through the whole
// of romweld (line reader, HexStrToInt, the passes over the configuration)
// in a scratch directory holding a few block files. Beyond crashes and
// sanitizer reports it checks what must hold for any configuration:
//   - the status is one of 0..4, and 1, 2 and the image-less 4 happen
//     exactly when the output-name and hidden-area passes say so;
//   - a failed run leaves the output as it was (a fixture of that name, or
//     none), and no run leaves the new file it wrote the image to;
//   - the image is 65,536 bytes, longer only when a block runs past FFFFh;
//   - every byte no block supplies is 0xFF, and so is every byte of the
//     active hidden area.
// Inputs holding "/" are passed over, so every name stays in the scratch
// directory; names with paths are covered by the end-to-end tests.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/console.h"
#include "romweld/romweld.h"

namespace {

constexpr std::size_t kImageSize = 0x10000;
constexpr char kFill = '\xff';

struct Fixture {
  const char* name;
  std::string bytes;
};

// Block files without 0xFF bytes, each from its own byte range, so that a
// misplaced or wrongly filled byte cannot pass for block data.
std::string Bytes(std::size_t size, unsigned base, unsigned seed) {
  std::string bytes(size, '\0');
  std::uint32_t state = seed;
  for (char& byte : bytes) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<char>(base + ((state >> 16) & 0x3F));
  }
  return bytes;
}

const std::vector<Fixture>& Fixtures() {
  static const std::vector<Fixture> fixtures = {
      {"a.bin", Bytes(16, 0x00, 1)},
      {"b.bin", Bytes(5000, 0x40, 2)},       // longer than a stream buffer
      {"big.bin", Bytes(70000, 0x80, 3)},    // runs past FFFFh wherever it goes
      {"empty.bin", ""},
  };
  return fixtures;
}

const Fixture* FixtureNamed(const std::string& name) {
  for (const Fixture& f : Fixtures()) {
    if (name == f.name) return &f;
  }
  return nullptr;
}

std::filesystem::path Scratch;  // every run happens here

void WriteFile(const std::string& name, std::string_view bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::optional<std::string> ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary | std::ios::ate);
  const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
  if (size < 0) return std::nullopt;  // missing, or a directory
  std::string bytes(static_cast<std::size_t>(size), '\0');
  in.seekg(0).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

int StartDir = -1;  // where the fuzzer was started; libFuzzer's own files go there

[[noreturn]] void Violated(const char* what) {
  std::fprintf(stderr, "invariant violated: %s\n", what);
  std::abort();
}

// --- What the first two passes find, read independently of the tool --------

// UTF-8 bytes of a code point.
void AppendUtf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The characters of the file: bytes, or UTF-16 code points when it starts
// with FF FE or FE FF (that mark dropped; a lone surrogate or an odd last
// byte is U+FFFD), which `utf16` then tells. A UTF-8 mark at the start is
// dropped.
std::vector<std::uint32_t> Characters(std::string_view ini, bool& utf16) {
  std::vector<std::uint32_t> characters;
  const bool little = ini.starts_with("\xff\xfe");
  utf16 = little || ini.starts_with("\xfe\xff");
  if (utf16) {
    std::vector<std::uint32_t> units;
    for (std::size_t i = 2; i < ini.size(); i += 2) {
      if (i + 1 == ini.size()) {
        units.push_back(0xFFFD);
        break;
      }
      const auto a = static_cast<unsigned char>(ini[i]), b = static_cast<unsigned char>(ini[i + 1]);
      units.push_back(static_cast<std::uint32_t>(little ? (a | b << 8) : (a << 8 | b)));
    }
    for (std::size_t i = 0; i < units.size(); ++i) {
      const std::uint32_t u = units[i];
      if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
        characters.push_back(0x10000 + ((u - 0xD800) << 10) + (units[++i] - 0xDC00));
      } else {
        characters.push_back(u >= 0xD800 && u <= 0xDFFF ? 0xFFFD : u);
      }
    }
    return characters;
  }
  if (ini.starts_with("\xef\xbb\xbf")) ini.remove_prefix(3);
  for (const char c : ini) characters.push_back(static_cast<unsigned char>(c));
  return characters;
}

// A line as every pass reads it: at most 127 bytes, newline kept. `text`
// is the line up to its first NUL, as the tool keeps lines as C strings;
// `in_line` says that the piece stopped at the limit, inside its line.
struct Piece {
  std::string raw;
  std::string text;
  bool in_line;
};

// CR dropped, 0x1A ends the file, UTF-16 as UTF-8, pieces of 127 bytes.
std::vector<Piece> Lines(std::string_view ini) {
  std::string bytes;
  bool utf16 = false;
  for (const std::uint32_t c : Characters(ini, utf16)) {
    if (c == 0x1A) break;
    if (c == 0x0D) continue;
    if (utf16) {
      AppendUtf8(bytes, c);
    } else {
      bytes += static_cast<char>(c);
    }
  }
  std::vector<Piece> lines;
  std::string line;
  const auto add = [&] {
    lines.push_back({line, line.substr(0, line.find('\0')), line.size() == 127 && line.back() != '\n'});
    line.clear();
  };
  for (const char c : bytes) {
    line += c;
    if (c == '\n' || line.size() == 127) add();
  }
  if (!line.empty()) add();
  return lines;
}

std::string WithoutNewline(std::string text) {
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// The value line after line i, without its newline; "" after a last line.
std::string ValueAfter(const std::vector<Piece>& lines, std::size_t i) {
  return i + 1 < lines.size() ? WithoutNewline(lines[i + 1].text) : "";
}

// A name is cut when its line goes on past its first piece with more than
// the newline; `i` becomes the last piece of its line.
bool NameCut(const std::vector<Piece>& lines, std::size_t& i) {
  if (!lines[i].in_line) return false;
  const bool cut = i + 1 < lines.size() && lines[i + 1].raw != "\n";
  while (i + 1 < lines.size() && lines[i].raw.back() != '\n') ++i;
  return cut;
}

// A name with a NUL byte would be cut there: refused as no file.
bool HoldsNul(const Piece& line) { return line.raw.find('\0') != std::string::npos; }

// "XXXXh" or "XXXXH" and anything after; nullopt when malformed.
std::optional<long> Address(const std::string& text) {
  if (text.size() < 5 || (text[4] != 'h' && text[4] != 'H')) return std::nullopt;
  long value = 0;
  for (int i = 0; i < 4; ++i) {
    const char c = text[static_cast<std::size_t>(i)];
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else return std::nullopt;
    value = value * 16 + digit;
  }
  return value;
}

struct Expected {
  std::optional<std::string> out_name;  // nullopt: no "OUTNAME:" entry
  bool out_cut = false;                 // its line went on past the first piece
  bool out_nul = false;                 // it holds a NUL byte
  std::vector<std::string> block_names;  // of every "AT " entry, whole ones only
  bool hide_fails = false;              // a missing or malformed hidden-area value
  bool hide_active = false;
  long hide_begin = 0, hide_end = 0;
};

Expected FirstPasses(std::string_view ini) {
  const std::vector<Piece> lines = Lines(ini);
  Expected e;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].text == "OUTNAME:\n") {
      e.out_name = ValueAfter(lines, i);
      std::size_t value = i + 1;
      e.out_nul = value < lines.size() && HoldsNul(lines[value]);
      e.out_cut = value < lines.size() && NameCut(lines, value);
      break;
    }
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i].text;
    if (!line.starts_with("AT ") || !Address(line.substr(3)) || i + 1 >= lines.size()) continue;
    ++i;
    const std::string name = WithoutNewline(lines[i].text);
    const bool nul = HoldsNul(lines[i]);
    if (!NameCut(lines, i) && !nul) e.block_names.push_back(name);
  }
  bool begin = false, end = false;
  for (std::size_t i = 0; i < lines.size() && !e.hide_fails; ++i) {
    bool value_line = false;  // a value line never counts as a keyword
    if (!begin && lines[i].text == "HideAreaBegin:\n") {
      const auto value = Address(ValueAfter(lines, i));
      begin = true;
      e.hide_fails = !value;
      e.hide_begin = value.value_or(0);
      ++i;
      value_line = true;
      if (e.hide_fails) break;
    }
    if (!value_line && !end && lines[i].text == "HideAreaEnd:\n") {
      const auto value = Address(ValueAfter(lines, i));
      end = true;
      e.hide_fails = !value;
      e.hide_end = value.value_or(0);
      ++i;
    }
  }
  e.hide_active = begin && end && !e.hide_fails;
  return e;
}

// --- The image ----------------------------------------------------------------

bool Hidden(const Expected& e, std::size_t address) {
  return e.hide_active && e.hide_begin <= static_cast<long>(address) && static_cast<long>(address) <= e.hide_end;
}

// Whether `block` from its offset `from` lies at `at`, 0xFF where hidden.
bool BlockAt(const std::string& image, const std::string& block, std::size_t from, std::size_t at,
             const Expected& e) {
  if (at + (block.size() - from) > image.size()) return false;
  for (std::size_t i = from; i < block.size(); ++i) {
    const std::size_t address = at + (i - from);
    if (image[address] != (Hidden(e, address) ? kFill : block[i])) return false;
  }
  return true;
}

// The image must split into 0xFF bytes below 10000h and whole block files,
// one after the other. A block that starts inside the hidden area shows only
// its tail after the area; below that it is all 0xFF like a gap.
void CheckImage(const std::string& image, const Expected& e, const std::vector<const std::string*>& blocks) {
  if (image.size() < kImageSize) Violated("image shorter than 65,536 bytes");
  if (e.hide_active) {
    for (long a = e.hide_begin; a <= e.hide_end && a < static_cast<long>(image.size()); ++a) {
      if (image[static_cast<std::size_t>(a)] != kFill) Violated("a byte of the hidden area is not 0xFF");
    }
  }
  std::array<std::vector<const std::string*>, 256> by_first_byte;
  for (const std::string* block : blocks) {
    if (!block->empty()) by_first_byte[static_cast<unsigned char>((*block)[0])].push_back(block);
  }
  std::vector<char> reach(image.size() + 1, 0);
  reach[0] = 1;
  const bool covers = e.hide_active && e.hide_begin <= e.hide_end;
  const std::size_t after_hidden = covers ? static_cast<std::size_t>(e.hide_end) + 1 : 0;
  for (std::size_t p = 0; p < image.size(); ++p) {
    if (p == after_hidden && after_hidden != 0) {
      for (const std::string* block : blocks) {
        for (std::size_t k = 1; k < block->size() && k <= p - static_cast<std::size_t>(e.hide_begin); ++k) {
          if (reach[p - k] && BlockAt(image, *block, k, p, e)) reach[p + block->size() - k] = 1;
        }
      }
    }
    if (!reach[p]) continue;
    if (image[p] == kFill && p < kImageSize) reach[p + 1] = 1;
    if (Hidden(e, p)) continue;  // such blocks are tried where the area ends
    for (const std::string* block : by_first_byte[static_cast<unsigned char>(image[p])]) {
      if (BlockAt(image, *block, 0, p, e)) reach[p + block->size()] = 1;
    }
  }
  if (!reach[image.size()]) Violated("image is not 0xFF gaps and whole blocks");
}

// Each run happens in the scratch directory, and libFuzzer writes a crash
// file into the current directory: point it where the fuzzer was started
// unless told otherwise.
void AddArtifactPrefix(int* argc, char*** argv) {
  static std::vector<char*> args;
  static std::string prefix = "-artifact_prefix=" + std::filesystem::current_path().string() + "/";
  for (int i = 0; i < *argc; ++i) {
    if (std::string_view((*argv)[i]).starts_with("-artifact_prefix=")) return;
    args.push_back((*argv)[i]);
  }
  args.push_back(prefix.data());
  args.push_back(nullptr);
  *argc = static_cast<int>(args.size()) - 1;
  *argv = args.data();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  AddArtifactPrefix(argc, argv);
  std::string pattern = (std::filesystem::temp_directory_path() / "romweld-fuzz-XXXXXX").string();
  StartDir = open(".", O_RDONLY | O_DIRECTORY);
  if (StartDir < 0 || mkdtemp(pattern.data()) == nullptr) std::abort();
  Scratch = pattern;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(Scratch, ignored);
  });
  for (const Fixture& f : Fixtures()) WriteFile((Scratch / f.name).string(), f.bytes);
  // The tool's messages are not checked here; keep them off the terminal.
  const int null_fd = open("/dev/null", O_WRONLY);
  if (null_fd < 0 || dup2(null_fd, STDOUT_FILENO) < 0) std::abort();
  close(null_fd);
  return 0;
}

namespace {

void RunOne(const std::string& ini) {
  WriteFile("romweld.ini", ini);
  const Expected e = FirstPasses(ini);

  const int status = RunRomweld();
  console::Flush();
  if (status < 0 || status > 4) Violated("status outside 0..4");

  if (!e.out_name) {
    if (status != kNoOutputName) Violated("no OUTNAME: entry, yet status is not 1");
    return;
  }
  const std::string& name = *e.out_name;
  // Directories cannot be created as files; the configuration itself, a cut
  // name, one with a NUL byte and the file of a block entry are refused as
  // the output.
  const Fixture* fixture = FixtureNamed(name);
  const bool names_a_block =
      fixture != nullptr && std::find(e.block_names.begin(), e.block_names.end(), name) != e.block_names.end();
  const bool uncreatable = name.empty() || name == "." || name == ".." || name == "romweld.ini" || e.out_cut ||
                           e.out_nul || names_a_block;
  if (e.hide_fails) {
    if (status != kImageIncomplete) Violated("bad hidden-area value, yet status is not 4");
    // The output is neither created nor emptied.
    const std::optional<std::string> before = fixture ? std::optional(fixture->bytes) : std::nullopt;
    if (!uncreatable && ReadFile(name) != before) Violated("bad hidden-area value, yet the output was touched");
    return;
  }
  if (uncreatable) {
    if (status != kCannotCreateOutput) Violated("uncreatable output name, yet status is not 2");
    if (fixture && ReadFile(name) != fixture->bytes) Violated("a refused output changed the file of that name");
    return;
  }
  if (status != kImageWritten && status != kImageIncomplete && status != kCannotReopenIni) {
    Violated("status not 0, 3 or 4 after the output was begun");
  }
  // The new file beside the output is gone, whatever the status.
  for (const auto& entry : std::filesystem::directory_iterator(Scratch)) {
    const std::string left = entry.path().filename().string();
    if (left != name && left.find(".romweld-") != std::string::npos) Violated("a new file was left");
  }
  const std::optional<std::string> image = ReadFile(name);
  if (status != kImageWritten) {
    // A failed run leaves what was there: a fixture of that name, or none.
    const std::optional<std::string> before = fixture ? std::optional(fixture->bytes) : std::nullopt;
    if (image != before) Violated("a failed run changed the output");
    return;
  }

  // Blocks may come from the fixtures or the configuration itself, but not
  // from the output: that is refused.
  std::vector<const std::string*> blocks = {&ini};
  for (const Fixture& f : Fixtures()) {
    if (name != f.name) blocks.push_back(&f.bytes);
  }
  if (!image) Violated("status 0, yet no image");
  CheckImage(*image, e, blocks);

  // Leave the directory as it was for the next input.
  if (fixture) {
    WriteFile(fixture->name, fixture->bytes);
  } else {
    std::remove(name.c_str());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string ini(reinterpret_cast<const char*>(data), size);
  if (ini.find('/') != std::string::npos) return -1;  // not added to the corpus
  if (chdir(Scratch.c_str()) != 0) std::abort();
  RunOne(ini);
  if (fchdir(StartDir) != 0) std::abort();
  return 0;
}
