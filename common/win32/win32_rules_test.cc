// The Windows back end's rules that need no Windows call, held on every
// host: Wine cannot show them, since it opens AUX and COM1 on the host's
// serial port and writes whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/win32/device_names.h"
#include "common/win32/pieces.h"

namespace {

TEST(Win32DeviceNames, KeptNamesInAnyCaseWithAnyExtension) {
  for (const wchar_t* name : {L"CON", L"prn", L"Aux", L"NUL", L"nul.bin", L"COM1", L"com9.txt", L"LPT1", L"lpt9",
                              L"sub\\aux.bin", L"c:COM3", L"dir/Lpt2.", L"C:\\x\\con.ini.bak"}) {
    EXPECT_TRUE(NamesADevice(name)) << std::wstring(name).size() << " characters";
  }
}

TEST(Win32DeviceNames, NeighboursAreFiles) {
  // The digit 0, two digits, a letter too many or too few, the name in a
  // folder's part only.
  for (const wchar_t* name : {L"COM0", L"lpt0.bin", L"COM10", L"CONS", L"AUXX", L"NU", L"CO.bin", L"COM", L"LPT",
                              L"aux\\boot.bin", L"com1x.bin", L"xcon", L"", L".con", L"COM:", L"CON@"}) {
    EXPECT_FALSE(NamesADevice(name)) << std::wstring(name).size() << " characters";
  }
}

// A writer that takes at most `most` items a call, and nothing after
// `until` items in all.
struct ShortWriter {
  std::size_t most;
  std::size_t until;
  std::vector<char> taken;
  int calls = 0;
  bool operator()(const char* next, std::uint32_t piece, std::uint32_t& put) {
    ++calls;
    const std::size_t room = until - taken.size();
    put = static_cast<std::uint32_t>(std::min<std::size_t>({piece, most, room}));
    taken.insert(taken.end(), next, next + put);
    return true;
  }
};

TEST(Win32Pieces, ShortWritesGoOnFromWhereTheyStopped) {
  const std::string text = "0123456789abcdefghij";
  for (const std::size_t most : {std::size_t{1}, std::size_t{3}, std::size_t{7}, text.size()}) {
    ShortWriter writer{most, text.size() + 1, {}};
    EXPECT_TRUE(WriteInPieces<std::uint32_t>(text.data(), text.size(), std::ref(writer))) << most;
    EXPECT_EQ(std::string(writer.taken.begin(), writer.taken.end()), text) << most;
    EXPECT_EQ(writer.calls, static_cast<int>((text.size() + most - 1) / most)) << most;
  }
}

TEST(Win32Pieces, AWriteThatTakesNothingOrFailsEndsIt) {
  const std::string text = "0123456789";
  ShortWriter stalled{4, 6, {}};
  EXPECT_FALSE(WriteInPieces<std::uint32_t>(text.data(), text.size(), std::ref(stalled)));
  EXPECT_EQ(std::string(stalled.taken.begin(), stalled.taken.end()), "012345");
  int calls = 0;
  EXPECT_FALSE(WriteInPieces<std::uint32_t>(text.data(), text.size(), [&calls](const char*, std::uint32_t, std::uint32_t& put) {
    ++calls;
    put = 1;
    return false;
  }));
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(WriteInPieces<std::uint32_t>(text.data(), 0, [](const char*, std::uint32_t, std::uint32_t&) { return false; }));
}

}  // namespace
