/*
 * Checks how a command-line tool behaves when its system calls fail or transfer less than asked.
 * InjectEach runs a job once fault-free under strace and turns the trace into a numbered list of
 * calls; it then repeats the job for each pairing of errno and call, and Judge compares status,
 * stdout and folder with what the job expects. Mismatches collect as text in the FaultTally, so
 * one bad run does not stop the rest. CompareWithShortCalls works without strace: it compares a
 * plain run with one under a preloaded library. The two Unavailable functions say why a host
 * cannot do either.
 */
#include "testsupport/fault_injection.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "testsupport/sanitized.h"

namespace tooltest {

namespace {

namespace fs = std::filesystem;

// Equality covers bytes and mode together, so a file with unchanged content whose mode went from
// 644 to 600 counts as changed.
struct FileState {
  std::string bytes;
  unsigned mode = 0;  // permission bits
  bool operator==(const FileState&) const = default;
};

// Every file of a folder by name; anything but a regular file by its kind.
using Folder = std::map<std::string, FileState>;

// The listing is not recursive: a subfolder is a single entry and its contents are not compared.
Folder ListFolder(const ScratchDir& dir) {
  Folder folder;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    // symlink_status does not follow links, so a symbolic link is recorded as something other than
    // a regular file instead of being read through to its target.
    const fs::file_status status = entry.symlink_status();
    if (status.type() == fs::file_type::regular) {
      // The mask keeps the set-id and sticky bits as well as the nine rwx bits.
      folder[name] = {dir.Read(name), static_cast<unsigned>(status.permissions()) & 07777};
    } else {
      folder[name] = {"<not a regular file>", 0};
    }
  }
  return folder;
}

// A run, and the folder before and after it.
struct Outcome {
  RunResult run;
  Folder before;
  Folder after;
};

// Each run gets a new ScratchDir filled by job.setup, so what one faulted run leaves cannot affect
// the next. The first listing has to come after setup and before the tool starts. The caller must
// send the trace to a file outside this folder, or it would be listed as something the tool left.
Outcome RunJob(const FaultJob& job, const std::vector<std::string>& strace_args) {
  ScratchDir dir;
  job.setup(dir);
  // The parser depends on -y, which makes strace print a descriptor as N</path>. The "--" added
  // below ends strace's options, so the tool's own arguments are not taken for them.
  std::vector<std::string> prefix = {"strace", "-qq", "-y"};
  prefix.insert(prefix.end(), strace_args.begin(), strace_args.end());
  prefix.emplace_back("--");
  Outcome outcome;
  outcome.before = ListFolder(dir);
  outcome.run = RunTool(job.exe_variable, job.default_exe, job.args, {.cwd = dir.path(), .prefix = prefix});
  outcome.after = ListFolder(dir);
  return outcome;
}

// --- The trace -----------------------------------------------------------------

// A line of the trace: `name(args) = result`.
struct TraceLine {
  std::string name;
  std::string args;
  std::string result;
};

// For `close(3</tmp/a>)     = 0` this gives name "close", args "3</tmp/a>" and result "0". A line
// of any other form, such as a signal notice, gives nullopt and CallsOf skips it.
std::optional<TraceLine> Split(const std::string& line) {
  // strace pads the arguments with blanks up to a column before " = ".
  const std::size_t open = line.find('(');
  // The last " = " is the one wanted, since a quoted argument may hold the same characters. From
  // there the search goes back over the padding blanks to the closing parenthesis.
  const std::size_t equals = line.rfind(" = ");
  const std::size_t close = equals == std::string::npos ? equals : line.find_last_not_of(' ', equals);
  if (open == std::string::npos || open == 0 || close == std::string::npos || close <= open || line[close] != ')') {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < open; ++i) {
    const char c = line[i];
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return std::nullopt;
  }
  return TraceLine{line.substr(0, open), line.substr(open + 1, close - open - 1), line.substr(equals + 3)};
}

// Files are known by this last part alone, so "x/a" and "y/a" share one name and one count of
// openings.
std::string LastPart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The first quoted string of the arguments, unescaped as far as names need.
std::string FirstQuoted(const std::string& args) {
  const std::size_t quote = args.find('"');
  std::string text;
  if (quote == std::string::npos) return text;
  // A backslash makes the next character literal, so an escaped quote does not end the name.
  for (std::size_t i = quote + 1; i < args.size() && args[i] != '"'; ++i) {
    if (args[i] == '\\' && i + 1 < args.size()) ++i;
    text += args[i];
  }
  return text;
}

// The descriptor of the first argument, shown as `N</path>`, or -1.
int FirstDescriptor(const std::string& args, std::string& path) {
  // For "3</tmp/a>, 4096" this returns 3 and sets path to "/tmp/a". When the result is -1, path
  // keeps its earlier value.
  std::size_t digits = 0;
  while (digits < args.size() && args[digits] >= '0' && args[digits] <= '9') ++digits;
  // An argument without leading digits, such as NULL or the -1 of an anonymous mapping, is refused
  // here, so stoi below sees at least one digit.
  if (digits == 0 || digits >= args.size() || args[digits] != '<') return -1;
  const std::size_t close = args.find('>', digits);
  path = args.substr(digits + 1, close == std::string::npos ? std::string::npos : close - digits - 1);
  return std::stoi(args.substr(0, digits));
}

// The descriptor of an mmap: its fifth argument.
int MappedDescriptor(const std::string& args, std::string& path) {
  // Skips four ", " separators: in "NULL, 4096, PROT_READ, MAP_PRIVATE, 3</lib/x>, 0" the rest
  // starts at "3</lib/x>". With fewer arguments the search ends at npos and the result is -1.
  std::size_t at = 0;
  for (int commas = 0; commas < 4 && at != std::string::npos; ++commas) {
    at = args.find(", ", at);
    if (at != std::string::npos) at += 2;
  }
  return at == std::string::npos ? -1 : FirstDescriptor(args.substr(at), path);
}

// Base 0 lets one function read both "0x7f00" addresses and decimal lengths. Parsing stops at the
// first character that does not fit, so trailing text is harmless; text with no number, such as
// NULL, gives 0.
std::uint64_t Number(const std::string& text) {
  try {
    return std::stoull(text, nullptr, 0);
  } catch (const std::exception&) {
    return 0;
  }
}

// Returns everything after the first separator, not just the second argument; Number stops at the
// next comma.
std::string SecondArgument(const std::string& args) {
  const std::size_t comma = args.find(", ");
  return comma == std::string::npos ? "" : args.substr(comma + 2);
}

// The calls of `syscall` in a trace of it, openat and mmap, with what each
// was made on.
std::vector<TracedCall> CallsOf(const std::string& log, const std::string& syscall, const std::string& first_own,
                                bool& own_opened) {
  // The range is half-open: end is the first address past the mapping.
  struct Mapping {
    std::uint64_t begin, end;
    std::string file;
  };
  std::vector<TracedCall> calls;
  std::map<std::string, int> openings;
  std::vector<Mapping> mappings;
  std::size_t console = 0;
  // Stays false until the trace shows first_own being opened. The caller also reads the final
  // value, to notice a path that never appeared.
  own_opened = false;
  std::ifstream in(log);
  for (std::string text; std::getline(in, text);) {
    const std::optional<TraceLine> line = Split(text);
    if (!line) continue;
    TracedCall call{.syscall = line->name, .file = ""};
    std::string path;
    int fd = -1;
    // Calls that take a path start with AT_FDCWD or directly with a quoted name. Testing only the
    // prefix also accepts AT_FDCWD followed by the folder that -y may add.
    if (line->args.rfind("AT_FDCWD", 0) == 0 || line->args.rfind('"', 0) == 0) {
      const std::string name = FirstQuoted(line->args);
      call.file = LastPart(name);
      if (line->name == "openat") {
        // The whole path as passed to openat is compared here, not its last part.
        if (name == first_own) own_opened = true;
        ++openings[call.file];
      }
    } else if (line->name == "madvise" || line->name == "munmap") {
      const std::uint64_t address = Number(line->args.substr(0, line->args.find(',')));
      // There is no break, so the latest mapping that holds the address wins. That matters because
      // a loader maps a library's segments over parts of its first, larger mapping.
      for (const Mapping& mapping : mappings) {
        if (address >= mapping.begin && address < mapping.end) call.file = mapping.file;
      }
    } else {
      fd = line->name == "mmap" ? MappedDescriptor(line->args, path) : FirstDescriptor(line->args, path);
      if (fd == 1) {
        call.file = kStandardOutput;
      } else if (fd >= 0) {
        call.file = LastPart(path);
      }
    }
    if (line->name == "mmap" && fd >= 0) {
      // The result of mmap is the start address: 0x1000 with a length of 8192 is recorded as
      // 0x1000 to 0x3000, and a later munmap of 0x2000 is credited to this file.
      const std::uint64_t begin = Number(line->result);
      mappings.push_back({begin, begin + Number(SecondArgument(line->args)), call.file});
    }
    // Offsets add up the bytes accepted so far: two writes to stdout returning 10 and 5 get
    // offsets 0 and 10. A job can use this to tell how much output came before the faulted write.
    if (line->name == "write" && fd == 1) {
      call.console_offset = console;
      call.size = static_cast<std::size_t>(Number(line->result));
      console += call.size;
    }
    // Counted from 1 for each name, the opening being made included; 0 means no openat of that
    // name was traced before this call.
    call.opening = openings[call.file];
    // Set after the openat branch above, so the opening of first_own itself already belongs to the
    // tool and not to the loader.
    call.by_loader = !own_opened;
    // Lines of openat and mmap are read for their bookkeeping even when another call is under
    // test; only the tested call enters the list, so its index plus one is the number strace's
    // when= expects.
    if (line->name == syscall) calls.push_back(call);
  }
  return calls;
}

// --- Outcomes ------------------------------------------------------------------

// Bytes for a message: code page 866 shown as text, control bytes escaped,
// at most 200 characters.
std::string Readable(const std::string& bytes) {
  std::string text;
  try {
    text = Iconv(bytes, "CP866", "UTF-8");
  } catch (const std::exception&) {
    text = bytes;
  }
  std::string shown = "\"";
  for (const char c : text) {
    if (c == '\n') {
      // The cast below keeps UTF-8 bytes from 0x80 up out of the escape branch, where a signed
      // char would be negative and so below 0x20. An ESC byte, 0x1b, is shown as \x1b.
      shown += "\\n";
    } else if (static_cast<unsigned char>(c) < 0x20) {
      static constexpr char kHex[] = "0123456789abcdef";
      shown += std::string("\\x") + kHex[(c >> 4) & 0xF] + kHex[c & 0xF];
    } else {
      shown += c;
    }
  }
  if (shown.size() > 200) shown = shown.substr(0, 200) + "...";
  return shown + "\"";
}

std::string ModeText(unsigned mode) {
  std::ostringstream text;
  text << "mode " << std::oct << mode;
  return text.str();
}

// The state of one file, said against the job's earlier one and the
// fault-free run's.
std::string FileText(const std::optional<FileState>& state, const std::optional<FileState>& before,
                     const std::optional<FileState>& fault_free) {
  // The order decides the wording: a file equal to both the earlier and the fault-free state is
  // "as before". When only the mode differs, the text reads like "3 bytes, mode 600, the earlier
  // bytes".
  if (!state) return "absent";
  if (state == before) return "as before";
  if (state == fault_free) return "as in the fault-free run";
  std::string text = std::to_string(state->bytes.size()) + " bytes, " + ModeText(state->mode);
  if (before && state->bytes == before->bytes) return text + ", the earlier bytes";
  if (fault_free && state->bytes == fault_free->bytes) return text + ", the fault-free run's bytes";
  return text;
}

std::optional<FileState> Find(const Folder& folder, const std::string& name) {
  const auto found = folder.find(name);
  if (found == folder.end()) return std::nullopt;
  return found->second;
}

// The fault-free stdout with `message` put in at one place.
bool GainsOnce(const std::string& got, const std::string& fault_free, const std::string& message) {
  // The size test makes the three comparisons below cover the whole string. With "ab" and the
  // message "X", the accepted texts are "Xab", "aXb" and "abX"; the loop runs to at == size so
  // that the last one is included.
  if (got.size() != fault_free.size() + message.size()) return false;
  for (std::size_t at = 0; at <= fault_free.size(); ++at) {
    if (got.compare(0, at, fault_free, 0, at) == 0 && got.compare(at, message.size(), message) == 0 &&
        got.compare(at + message.size(), std::string::npos, fault_free, at) == 0) {
      return true;
    }
  }
  return false;
}

bool StdoutAsExpected(const Expected& expected, const std::string& got, const std::string& fault_free) {
  switch (expected.stdout_is) {
    case Expected::Stdout::kExactly:
      return got == expected.out;
    case Expected::Stdout::kGains:
      return GainsOnce(got, fault_free, expected.out);
    case Expected::Stdout::kStopsWith:
      // ends_with must come first: it proves got is at least as long as the message, so the
      // subtraction cannot wrap. "abX" with the message "X" passes against a fault-free "abcd".
      return got.ends_with(expected.out) && fault_free.starts_with(got.substr(0, got.size() - expected.out.size()));
  }
  return false;
}

std::optional<FileState> ExpectedOutput(const Expected& expected, const Outcome& got, const Outcome& fault_free,
                                        const std::string& output) {
  // The earlier state comes from the faulted run's own folder. A nullopt result means the output
  // must be absent.
  const std::optional<FileState> before = Find(got.before, output);
  switch (expected.output) {
    case Expected::Output::kEarlier:
      return before;
    case Expected::Output::kAsFaultFree:
      return Find(fault_free.after, output);
    case Expected::Output::kBytes:
      // A replaced file must keep its earlier permission bits; a new one is expected with 0644, so
      // the result depends on the umask the tests run under.
      return FileState{expected.output_bytes, before ? before->mode : 0644u};
  }
  return before;
}

// What the folder holds against what it must: the output as expected,
// every other file as before, nothing left but what may be. Empty when all
// is as it must be.
std::string FolderDifferences(const Outcome& got, const std::optional<FileState>& output_expected,
                              const std::string& output, const std::string& may_leave, const Outcome& fault_free) {
  std::string differences;
  const auto add = [&differences](const std::string& what) { differences += (differences.empty() ? "" : ", ") + what; };
  const std::optional<FileState> before = Find(got.before, output);
  const std::optional<FileState> now = Find(got.after, output);
  // A job without an output has an empty name here, and then every file that existed before must
  // be unchanged.
  if (!output.empty() && now != output_expected) {
    add(output + " " + FileText(now, before, Find(fault_free.after, output)));
  }
  for (const auto& [name, state] : got.before) {
    if (name == output) continue;
    // A deleted file gives nullopt, which differs from any state and is reported as "absent".
    const std::optional<FileState> after = Find(got.after, name);
    if (after != state) add(name + " " + FileText(after, state, std::nullopt));
  }
  bool left_one = false;
  for (const auto& [name, state] : got.after) {
    if (name == output || got.before.contains(name)) continue;
    // Only one new file with the prefix is excused. If two are left, the first by name passes and
    // the second is reported.
    if (!may_leave.empty() && name.starts_with(may_leave) && !left_one) {
      left_one = true;
      continue;
    }
    add("left " + name);
  }
  return differences;
}

std::string ExpectedText(const Expected& expected, const std::string& output) {
  std::string text = "status " + std::to_string(expected.status) + ", stdout ";
  switch (expected.stdout_is) {
    case Expected::Stdout::kExactly:
      text += Readable(expected.out);
      break;
    case Expected::Stdout::kGains:
      text += "the fault-free one with " + Readable(expected.out) + " put in";
      break;
    case Expected::Stdout::kStopsWith:
      text += "a beginning of the fault-free one, then " + Readable(expected.out);
      break;
  }
  if (!output.empty()) {
    switch (expected.output) {
      case Expected::Output::kEarlier:
        text += ", " + output + " as before";
        break;
      case Expected::Output::kAsFaultFree:
        text += ", " + output + " as in the fault-free run";
        break;
      case Expected::Output::kBytes:
        text += ", " + output + " of " + std::to_string(expected.output_bytes.size()) + " given bytes";
        break;
    }
  }
  text += ", every other file as before";
  if (!expected.may_leave.empty()) text += ", perhaps one " + expected.may_leave + "* left";
  return text;
}

std::string GotText(const Outcome& got, const std::string& folder_differences) {
  return "status " + std::to_string(got.run.status) + ", stdout " + Readable(got.run.out) + ", " +
         (folder_differences.empty() ? "the files as expected" : folder_differences);
}

std::string CallText(const TracedCall& call) {
  std::string text = call.syscall + " of " + (call.file.empty() ? "an unknown file" : call.file);
  if (call.opening > 0) text += " (opening " + std::to_string(call.opening) + ")";
  if (call.by_loader) text += " by the loader";
  return text;
}

// Whether a traced faulted run had its fault injected at all: a run may
// take another path (sumscan's mapped windows) and never make the call.
bool Injected(const std::string& log) {
  // strace ends the line of a call it made fail with "(INJECTED)". The log must still be that of
  // the run being judged, because the next run writes to the same path.
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    if (line.ends_with("(INJECTED)")) return true;
  }
  return false;
}

// The fault-free run: the job's status, nothing else changed or left, and
// an earlier output keeps its permission bits.
void CheckFaultFree(const FaultJob& job, const Outcome& fault_free, FaultTally& tally) {
  const RunResult& run = fault_free.run;
  if (run.status != job.status) {
    tally.violations.push_back("fault-free run: status " + std::to_string(run.status) + ", expected " +
                               std::to_string(job.status) + "; stdout " + Readable(run.out));
  }
  const std::optional<FileState> earlier = Find(fault_free.before, job.output);
  const std::optional<FileState> image = Find(fault_free.after, job.output);
  // After an expected success the output is compared with itself, so its content is not judged
  // here; after an expected failure it must equal the earlier one. The empty prefix means no
  // leftover is excused.
  if (const std::string differences =
          FolderDifferences(fault_free, job.status == 0 ? image : earlier, job.output, "", fault_free);
      !differences.empty()) {
    tally.violations.push_back("fault-free run: " + differences);
  }
  // Applies only when an output existed before a successful job: its replacement must exist and
  // have the same mode.
  if (job.status == 0 && earlier && (!image || image->mode != earlier->mode)) {
    tally.violations.push_back("fault-free run: " + job.output + " " + (image ? ModeText(image->mode) : "absent") +
                               ", the earlier one " + ModeText(earlier->mode));
  }
}

// Holds the run with `fault` (`error` on `call`) to what the job expects,
// and counts it.
void Judge(const FaultJob& job, const TracedCall& call, const std::string& error, const std::string& fault,
           bool injected, const Outcome& got, const Outcome& fault_free, FaultTally& tally) {
  const std::string what = fault + " (" + CallText(call) + ")";
  const RunResult& run = fault_free.run;
  // Identical means status, stdout and the whole folder, modes included, match the fault-free run:
  // the tool got over the fault without a trace.
  const bool identical = got.run.status == run.status && got.run.out == run.out && got.after == fault_free.after;
  // Loader calls are settled here and never reach job.expect, so a job need not describe them.
  if (call.by_loader) {
    // The loader gives up with 127, or, when it cannot set up the first
    // thread, aborts; either way before the tool does anything.
    if (identical) {
      ++tally.identical;
    } else if ((got.run.status == 127 || got.run.status == -1) && got.run.out.empty() && got.after == got.before) {
      ++tally.loader;
    } else {
      const std::string differences = FolderDifferences(got, Find(got.before, job.output), job.output, "", fault_free);
      tally.violations.push_back(what + ": expected a loader refusal (127, nothing written) or the fault-free " +
                                 "result; got " + GotText(got, differences));
    }
    return;
  }
  // A nullopt is a violation, not a skip, so an errno added to ErrnosFor also needs an answer from
  // the job.
  std::optional<Expected> expected = job.expect(call, error, run);
  if (!expected) {
    tally.violations.push_back(what + ": the job names no result for this call");
    return;
  }
  // If the numbered call was never made, no failure took place and the run must match the
  // fault-free one, whatever the job expected for that call.
  if (!injected) expected = Unchanged(run);
  const std::optional<FileState> output = ExpectedOutput(*expected, got, fault_free, job.output);
  const std::string differences = FolderDifferences(got, output, job.output, expected->may_leave, fault_free);
  if (got.run.status == expected->status && StdoutAsExpected(*expected, got.run.out, run.out) &&
      differences.empty()) {
    // A run that meets its expectation is counted once, either as identical or as reported; the
    // others add a violation and no count.
    ++(identical ? tally.identical : tally.reported);
  } else {
    tally.violations.push_back(what + ": expected " + ExpectedText(*expected, job.output) + "; got " +
                               GotText(got, differences));
  }
}

}  // namespace

Expected Unchanged(const RunResult& fault_free) {
  return {.status = fault_free.status, .out = fault_free.out, .output = Expected::Output::kAsFaultFree};
}

std::optional<std::string> FaultInjectionUnavailable() {
  if (UnderLauncher()) return "the tools run under an emulator";
  // Failing the sanitizer runtime's calls would test the runtime, not the tool.
  if (kSanitized) return "the sanitizer runtime's own system calls would be failed too";
  // Tracing a trivial command shows whether strace starts and may trace at all. It comes last, so
  // no process is started when the checks above already rule injection out.
  const RunResult probe = RunTool("STRACE_EXE", "strace", {"-qq", "-o", "/dev/null", "--", "true"}, {});
  if (probe.status == 127) return "strace is not installed";
  if (probe.status != 0) return "strace cannot trace here (no ptrace permission?)";
  return std::nullopt;
}

std::optional<std::string> ShortCallsUnavailable(const char* exe_variable) {
#if defined(TOOLTEST_SHORT_IO)
  // Here a variable that is set but empty still counts as set.
  if (UnderLauncher() || std::getenv(exe_variable) != nullptr) return "the tools are not this host's own build";
  if (kSanitized) return "the sanitizer runtime must be the first library loaded";
  return std::nullopt;
#else
  (void)exe_variable;
  return "no library to make calls short on this host";
#endif
}

// Runs the job twice from equal folders, once with calls made short, and returns the differences
// in status, stdout and files. On a host without the library it returns a violation, so callers
// should ask ShortCallsUnavailable first.
std::vector<std::string> CompareWithShortCalls(const FaultJob& job, const std::string& calls) {
  std::vector<std::string> violations;
#if defined(TOOLTEST_SHORT_IO)
  // The count is logged in a third folder, because in the shortened one it would be listed as a
  // leftover file.
  ScratchDir whole, shortened, logs;
  const std::filesystem::path log = logs / "short.log";
  job.setup(whole);
  job.setup(shortened);
  const RunResult expected = RunTool(job.exe_variable, job.default_exe, job.args, {.cwd = whole.path()});
  const RunResult got =
      RunTool(job.exe_variable, job.default_exe, job.args,
              {.cwd = shortened.path(),
               .env = {std::string("LD_PRELOAD=") + TOOLTEST_SHORT_IO, "SHORT_IO=" + calls, "SHORT_IO_LOG=" + log.string()}});
  if (got.status != expected.status) {
    violations.push_back("status " + std::to_string(got.status) + ", not " + std::to_string(expected.status));
  }
  if (got.out != expected.out) violations.push_back("stdout \"" + Readable(got.out) + "\", not \"" + Readable(expected.out) + "\"");
  const Folder left = ListFolder(shortened);
  const Folder as_whole = ListFolder(whole);
  for (const auto& [name, state] : as_whole) {
    const auto found = left.find(name);
    if (found == left.end()) {
      violations.push_back(name + " is missing");
    } else if (found->second != state) {
      violations.push_back(name + " differs");
    }
  }
  // The loop above finds missing and changed files; this one finds files that exist only after the
  // shortened run.
  for (const auto& entry : left) {
    if (!as_whole.contains(entry.first)) violations.push_back(entry.first + " is left beside the files");
  }
  const std::string count = logs.Exists("short.log") ? logs.Read("short.log") : "";
  // Without this check, a run in which the library shortened nothing would pass while testing
  // nothing.
  if (count.empty() || count == "0\n") violations.push_back("no " + calls + " call was made short: \"" + count + "\"");
#else
  (void)job;
  violations.push_back("no library to make " + calls + " calls short on this host");
#endif
  return violations;
}

// Makes one fault-free run plus one run per errno and call: 5 reads with EIO and EINTR take 11
// runs. The numbering assumes that the tool makes its calls in the same order each time, at least
// up to the faulted one.
FaultTally InjectEach(const FaultJob& job, const std::string& syscall, const std::vector<std::string>& errnos) {
  FaultTally tally;
  ScratchDir logs;
  const std::string log = (logs / "trace.log").string();
  const Outcome fault_free = RunJob(job, {"-o", log, "-e", "trace=openat,mmap," + syscall});
  bool own_opened = false;
  // The calls have to be read now, since each faulted run below writes its trace to the same log.
  const std::vector<TracedCall> calls = CallsOf(log, syscall, job.first_own_path, own_opened);
  tally.calls = static_cast<int>(calls.size());
  if (!own_opened) tally.violations.push_back("the fault-free run never opened " + job.first_own_path);
  CheckFaultFree(job, fault_free, tally);
  for (const std::string& error : errnos) {
    for (std::size_t n = 1; n <= calls.size(); ++n) {
      // when= counts from 1 while the list counts from 0: the third read failing with EINTR is
      // "read:error=EINTR:when=3", and calls[2] describes it.
      const std::string fault = syscall + ":error=" + error + ":when=" + std::to_string(n);
      const Outcome got = RunJob(job, {"-o", log, "-e", "trace=" + syscall, "-e", "inject=" + fault});
      ++tally.injected;
      Judge(job, calls[n - 1], error, fault, Injected(log), got, fault_free, tally);
    }
  }
  return tally;
}

// Each errno listed adds a full pass over all calls of that name, so a longer list costs running
// time in proportion. A call not named here gets EIO.
std::vector<std::string> ErrnosFor(const std::string& syscall) {
  if (syscall == "openat") return {"EACCES", "EMFILE", "EINTR"};
  if (syscall == "read" || syscall == "pread64" || syscall == "close") return {"EIO", "EINTR"};
  if (syscall == "write") return {"EIO", "ENOSPC", "EINTR"};
  if (syscall == "rename") return {"EACCES", "EIO"};
  if (syscall == "fchmod") return {"EPERM"};
  if (syscall == "mmap") return {"ENOMEM"};
  if (syscall == "madvise" || syscall == "munmap") return {"EINVAL"};
  return {"EIO"};
}

// Prints the counts only; the violations are in the returned tally, and the caller has to check
// them.
FaultTally InjectEachAndTally(const FaultJob& job, const std::string& label, const std::string& syscall) {
  const FaultTally tally = InjectEach(job, syscall, ErrnosFor(syscall));
  std::ostringstream line;
  line << label << " " << syscall << ": " << tally.calls << " calls, " << tally.injected << " faults: "
       << tally.identical << " identical, " << tally.reported << " reported failures, " << tally.loader
       << " refused by the loader\n";
  std::cout << line.str();
  // An empty value counts as unset. Appending keeps the lines of earlier calls, and a file that
  // cannot be opened loses the line without an error.
  if (const char* file = std::getenv("FAULT_TALLY_FILE"); file != nullptr && *file != '\0') {
    std::ofstream(file, std::ios::app) << line.str();
  }
  return tally;
}

}  // namespace tooltest
