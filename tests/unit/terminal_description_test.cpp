// Which terminals get escape sequences: decided from TERM and the compiled
// terminal descriptions.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/terminal_description.h"

namespace {

// A compiled description with `strings` string offsets, cursor addressing
// (string 10) present or not, in the 16-bit or the 32-bit number format.
std::string Description(const std::string& names, int booleans, int numbers, bool wide, bool cursorAddress) {
  std::vector<std::uint8_t> bytes;
  auto put16 = [&](int value) {
    bytes.push_back(static_cast<std::uint8_t>(value & 0xff));
    bytes.push_back(static_cast<std::uint8_t>((value >> 8) & 0xff));
  };
  const int strings = 11;
  const std::string table = "\x1b[%i%p1%d;%p2%dH";
  put16(wide ? 01036 : 0432);
  put16(static_cast<int>(names.size()) + 1);
  put16(booleans);
  put16(numbers);
  put16(strings);
  put16(static_cast<int>(table.size()) + 1);
  for (char c : names) bytes.push_back(static_cast<std::uint8_t>(c));
  bytes.push_back(0);
  for (int i = 0; i < booleans; ++i) bytes.push_back(1);
  if (bytes.size() % 2) bytes.push_back(0);
  for (int i = 0; i < numbers * (wide ? 2 : 1); ++i) put16(80);
  for (int i = 0; i < strings; ++i) put16(i == 10 && cursorAddress ? 0 : 0xffff);
  for (char c : table) bytes.push_back(static_cast<std::uint8_t>(c));
  bytes.push_back(0);
  return {bytes.begin(), bytes.end()};
}

class TerminalDescription : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/terminfo-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    Root = pattern;
    Add("q", "quorb-cup", Description("quorb-cup", 0, 1, false, true));
    Add("q", "quorb-nocup", Description("quorb-nocup", 0, 1, false, false));
    // Odd names plus booleans need the padding byte; 32-bit numbers are wider.
    Add("q", "quorb-wide-cup", Description("quorb-wide-cup", 2, 3, true, true));
    Add("q", "quorb-wide-nocup", Description("quorb-wide-nocup", 2, 3, true, false));
    Add("71", "quorb-hex", Description("quorb-hex", 0, 0, false, true));  // 0x71 is 'q'
    Add("q", "quorb-garbage", "not a description");
  }
  void TearDown() override { std::system(("rm -rf " + Root).c_str()); }

  void Add(const std::string& folder, const std::string& name, const std::string& bytes) {
    mkdir((Root + "/" + folder).c_str(), 0755);
    std::ofstream(Root + "/" + folder + "/" + name, std::ios::binary) << bytes;
  }

  std::string Root;
};

TEST_F(TerminalDescription, CursorAddressingDecides) {
  const TerminfoPlaces places = {Root.c_str(), nullptr, nullptr};
  const struct {
    const char* Term;
    bool CanPlace;
  } cases[] = {
      {"quorb-cup", true},        {"quorb-nocup", false},      {"quorb-wide-cup", true},
      {"quorb-wide-nocup", false}, {"quorb-hex", true},         {"quorb-garbage", false},
      {"quorb-missing", false},   {"dumb", false},             {"xterm", true},
      {"linux", true},            {"../q/quorb-cup", false},   {"", true},
      {nullptr, true},
  };
  for (const auto& c : cases) EXPECT_EQ(TerminalCanPlaceCursor(c.Term, places), c.CanPlace) << (c.Term ? c.Term : "(unset)");
}

TEST_F(TerminalDescription, FoundThroughTheDirectoryList) {
  const std::string dirs = "/nonexistent:" + Root + ":";
  EXPECT_TRUE(TerminalCanPlaceCursor("quorb-cup", {nullptr, dirs.c_str(), nullptr}));
  EXPECT_TRUE(TerminalCanPlaceCursor("xterm", {nullptr, dirs.c_str(), nullptr})) << "the empty entry: the system places";
  EXPECT_FALSE(TerminalCanPlaceCursor("quorb-cup", {nullptr, nullptr, "/nonexistent"}));
}

TEST(TerminalKind, LinuxConsoleByName) {
  EXPECT_EQ(TerminalKindOf("linux"), TerminalKind::LinuxConsole);
  EXPECT_EQ(TerminalKindOf("linux-16color"), TerminalKind::LinuxConsole);
  EXPECT_EQ(TerminalKindOf("linuxish"), TerminalKind::Standard);
  EXPECT_EQ(TerminalKindOf("xterm-256color"), TerminalKind::Standard);
  EXPECT_EQ(TerminalKindOf(nullptr), TerminalKind::Standard);
}

}  // namespace
