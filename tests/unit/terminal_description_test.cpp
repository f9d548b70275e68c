// Which terminals get escape sequences: decided from TERM and the compiled
// terminal descriptions.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <future>
#include <iterator>
#include <map>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/posix/terminal_description.h"
#include "terminfo_text.h"

namespace {

// A compiled description with `strings` string offsets, cursor addressing
// (string 10) present or not, in the 16-bit or the 32-bit number format.
std::string Description(const std::string& names, int booleans, int numbers, bool wide, bool cursorAddress,
                        const std::string& table = "\x1b[%i%p1%d;%p2%dH") {
  // The sections follow in the fixed order of a compiled entry: six header words, names, booleans,
  // padding, numbers, string offsets, string table. The words are little-endian whatever the host,
  // since put16 splits them by hand.
  std::vector<std::uint8_t> bytes;
  auto put16 = [&](int value) {
    bytes.push_back(static_cast<std::uint8_t>(value & 0xff));
    bytes.push_back(static_cast<std::uint8_t>((value >> 8) & 0xff));
  };
  // Eleven slots, 0 to 10, make the cursor address the last one.
  const int strings = 11;
  // The magic number alone tells a reader how wide the numbers are, so it must agree with the loop
  // that writes them.
  put16(wide ? 01036 : 0432);
  // The size counts the closing NUL, as the table's size does below.
  put16(static_cast<int>(names.size()) + 1);
  put16(booleans);
  put16(numbers);
  put16(strings);
  put16(static_cast<int>(table.size()) + 1);
  for (char c : names) bytes.push_back(static_cast<std::uint8_t>(c));
  bytes.push_back(0);
  for (int i = 0; i < booleans; ++i) bytes.push_back(1);
  // Numbers must start at an even offset. For "quorb-wide-cup" that is 12 header bytes, 14 + 1 of
  // name and 2 booleans, 29 in all, so one byte is added; "quorb-cup" ends at 22 and needs none.
  if (bytes.size() % 2) bytes.push_back(0);
  // A 32-bit number takes two words, so here it reads as 80 * 65536 + 80. What matters is its
  // width, which shifts the offsets behind it.
  for (int i = 0; i < numbers * (wide ? 2 : 1); ++i) put16(80);
  // 0xffff marks an absent string and 0 points at the start of the table. Without a cursor address
  // the text still lies in the table, but no offset leads to it.
  for (int i = 0; i < strings; ++i) put16(i == 10 && cursorAddress ? 0 : 0xffff);
  for (char c : table) bytes.push_back(static_cast<std::uint8_t>(c));
  bytes.push_back(0);
  return {bytes.begin(), bytes.end()};
}

// A compiled description (16-bit numbers) with the string capabilities
// given by their numbers.
std::string DescriptionWith(const std::string& names, const std::map<int, std::string>& strings) {
  std::vector<std::uint8_t> bytes;
  auto put16 = [&](int value) {
    bytes.push_back(static_cast<std::uint8_t>(value & 0xff));
    bytes.push_back(static_cast<std::uint8_t>((value >> 8) & 0xff));
  };
  // The map is ordered, so its last key is the highest number: 89 gives 90 slots. An empty map has
  // no last element, hence the separate case.
  const int count = strings.empty() ? 0 : strings.rbegin()->first + 1;
  std::string table;
  // Slots that the map does not fill stay absent.
  std::vector<int> offsets(static_cast<std::size_t>(count), 0xffff);
  for (const auto& [number, text] : strings) {
    // The offset is taken before the text is appended. With strings 10, 13 and 16 of 16, 6 and 6
    // bytes, each followed by a NUL, the offsets are 0, 17 and 24.
    offsets[static_cast<std::size_t>(number)] = static_cast<int>(table.size());
    table += text;
    table += '\0';
  }
  put16(0432);
  put16(static_cast<int>(names.size()) + 1);
  put16(0);
  put16(0);
  put16(count);
  // No 1 is added here, because the table already holds the NUL of each string.
  put16(static_cast<int>(table.size()));
  for (char c : names) bytes.push_back(static_cast<std::uint8_t>(c));
  bytes.push_back(0);
  // There are no numbers, so this padding aligns the offsets themselves.
  if (bytes.size() % 2) bytes.push_back(0);
  for (int offset : offsets) put16(offset);
  for (char c : table) bytes.push_back(static_cast<std::uint8_t>(c));
  return {bytes.begin(), bytes.end()};
}

// The standard string capabilities by number.
constexpr int CursorAddress = 10, CursorInvisible = 13, CursorNormal = 16, KeypadLocal = 88, KeypadTransmit = 89;
// %i makes both parameters count from 1: row 4, column 9 is sent as ESC [5;10H.
const std::string AnsiCursorAddress = "\x1b[%i%p1%d;%p2%dH";

// Gives each test a folder of its own with the made-up descriptions in it. The class hides the
// program's type of the same name inside this namespace, so tests write ::TerminalDescription for
// that one.
class TerminalDescription : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/terminfo-test-XXXXXX";
    // A failure here leaves SetUp at once; the test body is then not run, but TearDown still is,
    // with Root empty.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    Root = pattern;
    // An entry lies in a folder named after the first letter of its name, or after that letter's
    // code in hex, as for quorb-hex below.
    Add("q", "quorb-cup", Description("quorb-cup", 0, 1, false, true));
    Add("q", "quorb-nocup", Description("quorb-nocup", 0, 1, false, false));
    // Odd names plus booleans need the padding byte; 32-bit numbers are wider.
    Add("q", "quorb-wide-cup", Description("quorb-wide-cup", 2, 3, true, true));
    Add("q", "quorb-wide-nocup", Description("quorb-wide-nocup", 2, 3, true, false));
    Add("71", "quorb-hex", Description("quorb-hex", 0, 0, false, true));  // 0x71 is 'q'
    Add("q", "quorb-garbage", "not a description");
    // $<5> asks for a delay and is no part of the sequence; such an entry must still count as able
    // to place the cursor.
    Add("q", "quorb-padded", Description("quorb-padded", 0, 1, false, true, "\x1b[%i%p1%d;%p2%dH$<5>"));
    // The VT52 form sends each coordinate as one character, 32 added: row 4, column 9 becomes ESC
    // Y $ ). It is a cursor address, but not the ANSI one, so the expected answer is no.
    Add("q", "quorb-vt52", Description("quorb-vt52", 0, 1, false, true, "\x1bY%p1%' '%+%c%p2%' '%+%c"));
    // Without %i the coordinates count from 0: row 4, column 9 would be sent as 4;9, one off from
    // the ANSI meaning.
    Add("q", "quorb-zero-based", Description("quorb-zero-based", 0, 1, false, true, "\x1b[%p1%d;%p2%dH"));
    // The byte 0x9b is the one-byte form of ESC [, and is accepted like it.
    Add("q", "quorb-8bit", Description("quorb-8bit", 0, 1, false, true, "\x9b%i%p1%d;%p2%dH"));
  }
  void TearDown() override { std::system(("rm -rf " + Root).c_str()); }

  // mkdir's result is ignored because the folder exists from the second entry on. The stream is a
  // temporary, so the file is written and closed when the statement ends, before any look-up; an
  // entry of the same name is replaced.
  void Add(const std::string& folder, const std::string& name, const std::string& bytes) {
    mkdir((Root + "/" + folder).c_str(), 0755);
    std::ofstream(Root + "/" + folder + "/" + name, std::ios::binary) << bytes;
  }

  std::string Root;
};

TEST_F(TerminalDescription, CursorAddressingDecides) {
  // Root is the first place to look. It has no entry for dumb, xterm, vt52, vt100 or linux, so the
  // answers for those come from elsewhere.
  const TerminfoPlaces places = {Root.c_str(), nullptr, nullptr};
  // A name with a slash is refused, while an empty or unset TERM gets the benefit of the doubt,
  // unlike a name that no description matches.
  const struct {
    const char* Term;
    bool CanPlace;
  } cases[] = {
      {"quorb-cup", true},       {"quorb-nocup", false},
      {"quorb-wide-cup", true},  {"quorb-wide-nocup", false},
      {"quorb-hex", true},       {"quorb-garbage", false},
      {"quorb-missing", false},  {"dumb", false},
      {"xterm", true},           {"quorb-padded", true},
      {"quorb-vt52", false},     {"quorb-zero-based", false},
      {"quorb-8bit", true},      {"vt52", false},
      {"vt100", true},           {"linux", true},
      {"../q/quorb-cup", false}, {"", true},
      {nullptr, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DescribeTerminal(c.Term, places).Capabilities.PlacesCursor, c.CanPlace) << (c.Term ? c.Term : "(unset)");
}

TEST_F(TerminalDescription, FoundThroughTheDirectoryList) {
  // This makes three entries: a folder that does not exist, which must not end the search, then
  // Root, then the empty one after the last colon.
  const std::string dirs = "/nonexistent:" + Root + ":";
  EXPECT_TRUE(DescribeTerminal("quorb-cup", {nullptr, dirs.c_str(), nullptr}).Capabilities.PlacesCursor);
  EXPECT_TRUE(DescribeTerminal("xterm", {nullptr, dirs.c_str(), nullptr}).Capabilities.PlacesCursor)
      << "the empty entry: the system places";
  // Root is not among the places here, so its entry must not be found. The answer also needs a
  // description database on the machine; with none at all it would be yes.
  EXPECT_FALSE(DescribeTerminal("quorb-cup", {nullptr, nullptr, "/nonexistent"}).Capabilities.PlacesCursor);
}

// An empty entry of the list stands for the system places just where it
// stands: before a folder whose own "xterm" cannot place its cursor, the
// system's xterm wins; after it, that folder's.
TEST_F(TerminalDescription, AnEmptyEntryOfTheListIsTheSystemPlacesInItsTurn) {
  // Without a system xterm the search would go on from the empty entry to Root, and the first
  // check below would fail for no fault of the order.
  if (!StringCapabilities("xterm")) GTEST_SKIP() << "no terminfo entry for xterm";
  // This xterm differs from the system's in having no cursor address, so the answer tells which of
  // the two was read.
  Add("x", "xterm", Description("xterm", 0, 1, false, false));
  const std::string systemFirst = ":" + Root, ownFirst = Root + ":";
  EXPECT_TRUE(DescribeTerminal("xterm", {nullptr, systemFirst.c_str(), nullptr}).Capabilities.PlacesCursor);
  EXPECT_FALSE(DescribeTerminal("xterm", {nullptr, ownFirst.c_str(), nullptr}).Capabilities.PlacesCursor);
}

// A machine without any description database is not taken for a dumb
// terminal: the program cannot know, and gives the benefit of the doubt.
// With a database, an entry it lacks is.
TEST_F(TerminalDescription, NoDatabaseAtAllIsNoDumbTerminal) {
  // All four places are set, so that no database installed on the machine can answer.
  const TerminfoPlaces nowhere = {"/nonexistent-a", "/nonexistent-b", "/nonexistent-c", "/nonexistent-d"};
  EXPECT_TRUE(DescribeTerminal("xterm", nowhere).Capabilities.PlacesCursor);
  EXPECT_TRUE(DescribeTerminal("quorb-missing", nowhere).Capabilities.PlacesCursor);
  const std::string root = Root;
  // With Root as the fourth place there is a database, and a name missing from it now counts
  // against the terminal.
  const TerminfoPlaces onlyOurs = {nullptr, nullptr, nullptr, root.c_str()};
  EXPECT_FALSE(DescribeTerminal("quorb-missing", onlyOurs).Capabilities.PlacesCursor);
  EXPECT_TRUE(DescribeTerminal("quorb-cup", onlyOurs).Capabilities.PlacesCursor);
}

// A keypad transmit mode that cannot be left is not entered, and the cursor
// is hidden only where it can be shown again.
TEST_F(TerminalDescription, ModesOnlyWithTheirWayBack) {
  // Only the first row has both halves of each pair; the other four have one half each and must
  // get neither mode.
  const struct {
    const char* Name;
    std::map<int, std::string> Strings;
    bool Keypad, Visibility;
  } cases[] = {
      {"quorb-both",
       {{CursorInvisible, "\x1b[?25l"},
        {CursorNormal, "\x1b[?25h"},
        {KeypadLocal, "\x1b[?1l"},
        {KeypadTransmit, "\x1b[?1h"}},
       true,
       true},
      {"quorb-smkx", {{KeypadTransmit, "\x1b[?1h"}}, false, false},
      {"quorb-rmkx", {{KeypadLocal, "\x1b[?1l"}}, false, false},
      {"quorb-civis", {{CursorInvisible, "\x1b[?25l"}}, false, false},
      {"quorb-cnorm", {{CursorNormal, "\x1b[?25h"}}, false, false},
  };
  const TerminfoPlaces places = {Root.c_str(), nullptr, nullptr};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::map<int, std::string> strings = c.Strings;
    // Each description can place its cursor, so the rows differ only in the modes under test.
    strings[CursorAddress] = AnsiCursorAddress;
    // A missing half is absent in two ways: quorb-smkx has 90 slots with number 88 marked absent,
    // while quorb-civis has only 14, so that number 16 lies past the end of the offsets.
    Add("q", c.Name, DescriptionWith(c.Name, strings));
    const ::TerminalDescription d = DescribeTerminal(c.Name, places);
    ASSERT_TRUE(d.Capabilities.PlacesCursor);
    // Length 0 stands for a mode not offered. Both strings go together, so a way back without a
    // way in is dropped as well.
    EXPECT_EQ(d.Capabilities.KeypadTransmit.Length > 0, c.Keypad);
    EXPECT_EQ(d.Capabilities.KeypadLocal.Length > 0, c.Keypad);
    EXPECT_EQ(d.Capabilities.CursorVisibility, c.Visibility);
  }
}

// A FIFO or a directory in the place of a description is no description,
// and looking at it does not wait for a writer.
TEST_F(TerminalDescription, EntriesThatAreNoRegularFilesAreNotOpenedForGood) {
  ASSERT_EQ(mkfifo((Root + "/q/quorb-fifo").c_str(), 0644), 0);
  ASSERT_EQ(mkdir((Root + "/q/quorb-folder").c_str(), 0755), 0);
  const TerminfoPlaces places = {Root.c_str(), nullptr, nullptr};
  for (const char* term : {"quorb-fifo", "quorb-folder"}) {
    SCOPED_TRACE(term);
    // The look-up runs on a thread of its own, so one that blocks on the FIFO shows as a time-out
    // and does not hang the whole run.
    auto looked =
        std::async(std::launch::async, [&] { return DescribeTerminal(term, places).Capabilities.PlacesCursor; });
    if (looked.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      ADD_FAILURE() << "the look-up waits on the entry";
      // Opening the write end releases a reader blocked in its open. With O_NONBLOCK the call
      // fails at once when nobody is reading, hence the test of writer before close.
      const int writer = open((Root + "/q/quorb-fifo").c_str(), O_WRONLY | O_NONBLOCK);  // lets it go
      // The thread uses term and places by reference, so it has to end before this turn of the
      // loop does.
      looked.wait();
      if (writer >= 0) close(writer);
      continue;
    }
    EXPECT_FALSE(looked.get());
  }
}

// What the reader finds in the installed descriptions is what infocmp shows.
class InstalledDescription : public testing::TestWithParam<const char*> {};

TEST_P(InstalledDescription, ReadsTheCapabilitiesAsInfocmpShowsThem) {
  const auto shown = StringCapabilities(GetParam());
  if (!shown) GTEST_SKIP() << "no terminfo entry for " << GetParam() << " (infocmp, ncurses-term)";
  char path[256];
  // For xterm-256color the path is /usr/share/terminfo/x/xterm-256color.
  std::snprintf(path, sizeof path, "/usr/share/terminfo/%c/%s", GetParam()[0], GetParam());
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::snprintf(path, sizeof path, "/lib/terminfo/%c/%s", GetParam()[0], GetParam());
    // A successful open clears the failed state that the first path left behind.
    file.open(path, std::ios::binary);
  }
  ASSERT_TRUE(file) << "no compiled entry for " << GetParam();
  // Stream buffer iterators keep whitespace bytes, which are data here. The extra parentheses keep
  // the line from being read as a function declaration.
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  TerminfoEntry entry;
  ASSERT_TRUE(entry.Parse(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));

  // The numbers are positions in the standard list of strings, which orders the function keys by
  // name: kf10 is 67, between kf1 at 66 and kf2 at 68.
  const std::map<std::string, int> standard = {
      {"csr", 3},    {"hpa", 8},    {"cup", 10},   {"civis", 13}, {"cnorm", 16}, {"kdch1", 59}, {"kcud1", 61},
      {"kf1", 66},   {"kf10", 67},  {"kf2", 68},   {"kf9", 75},   {"khome", 76}, {"kich1", 77}, {"kcub1", 79},
      {"knp", 81},   {"kpp", 82},   {"kcuf1", 83}, {"kind", 84},  {"kri", 85},   {"kcuu1", 87}, {"rmkx", 88},
      {"smkx", 89},  {"kcbt", 148}, {"kend", 164}, {"kf11", 216}, {"kf12", 217}, {"kDC", 191},  {"kEND", 194},
      {"kHOM", 199}, {"kIC", 200},  {"kLFT", 201}, {"kNXT", 204}, {"kPRV", 206}, {"kRIT", 210},
  };
  for (const auto& [name, number] : standard) {
    SCOPED_TRACE(name);
    const auto found = shown->find(name);
    const char* read = entry.String(number);
    // Both directions are checked: what infocmp does not show must read as absent, not as an empty
    // or a neighbouring string.
    if (found == shown->end()) {
      EXPECT_EQ(read, nullptr);
    } else {
      ASSERT_NE(read, nullptr);
      // infocmp shows escapes as text, so its value is turned into raw bytes before the
      // comparison.
      EXPECT_EQ(std::string(read), TerminfoBytes(found->second));
    }
  }
  // Every extended string capability infocmp shows: the upper-case names
  // and the modified keys (kDC3 and so on, kUP, kDN).
  int extended = 0;
  for (const auto& [name, value] : *shown) {
    // kDC3 passes by its final digit and kUP by name. Plain kDC does not, being a standard string
    // checked by number above, and kf11 fails on its lower-case f. The casts matter because
    // isupper and isdigit are undefined for negative char values.
    const bool modifiedKey = name.size() > 2 && name[0] == 'k' && std::isupper(static_cast<unsigned char>(name[1])) &&
                             (std::isdigit(static_cast<unsigned char>(name.back())) || name == "kUP" || name == "kDN");
    if (!std::isupper(static_cast<unsigned char>(name[0])) && !modifiedKey) continue;
    SCOPED_TRACE(name);
    const char* read = entry.ExtendedString(name);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(std::string(read), TerminfoBytes(value));
    ++extended;
  }
  EXPECT_EQ(entry.ExtendedString("kNoSuch5"), nullptr);
  if (std::string(GetParam()) == "xterm-256color") {
    // Without this count the loop would also pass if infocmp had shown no extended names at all.
    EXPECT_GT(extended, 20) << "the extended part was not found";
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, InstalledDescription,
                         testing::Values("xterm-256color", "st-256color", "vt100", "tmux-256color",
                                         "rxvt-unicode-256color", "linux", "screen-256color", "alacritty"),
                         [](const auto& p) {
                           // Test names may hold only letters, digits and underscores, so
                           // xterm-256color becomes xterm_256color. Two terminals that differ only
                           // in punctuation would clash.
                           std::string name = p.param;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// Copies the bytes out, so the result does not depend on the ControlString staying alive.
std::string ViewOf(const ControlString& string) { return std::string(string.View()); }

// The sequences each terminal declares, the keypad modes and the key strings
// that DescribeTerminal hands to the screen and the decoder.
TEST(DescribeTerminal, TakesWhatTheDescriptionDeclares) {
  struct Expected {
    const char* Term;
    bool Visibility, Style, Column, Region, Query;
    std::string Transmit, Local;
  };
  // The Linux console's description declares no cursor style: it takes its
  // family's own, and is not asked.
  const Expected cases[] = {
      {"xterm-256color", true, true, true, true, true, "\x1b[?1h\x1b=", "\x1b[?1l\x1b>"},
      {"st-256color", true, true, true, true, true, "\x1b[?1h\x1b=", "\x1b[?1l\x1b>"},
      {"vt100", false, false, false, true, false, "\x1b[?1h\x1b=", "\x1b[?1l\x1b>"},
      {"screen-256color", true, false, true, true, true, "\x1b[?1h\x1b=", "\x1b[?1l\x1b>"},
      {"ansi", false, false, true, false, false, "", ""},
      {"linux", true, true, true, true, false, "", ""},
  };
  // With no place named, the look-up falls to the system's own descriptions.
  const TerminfoPlaces system = {};
  for (const Expected& c : cases) {
    SCOPED_TRACE(c.Term);
    // Passing over one row, where GTEST_SKIP would end the test, keeps the other terminals
    // checked.
    if (!StringCapabilities(c.Term)) continue;  // not installed
    const ::TerminalDescription d = DescribeTerminal(c.Term, system);
    EXPECT_TRUE(d.Capabilities.PlacesCursor);
    EXPECT_EQ(d.Capabilities.CursorVisibility, c.Visibility);
    EXPECT_EQ(d.Capabilities.CursorStyle, c.Style);
    EXPECT_EQ(d.Capabilities.ColumnMove, c.Column);
    EXPECT_EQ(d.Capabilities.ScrollRegion, c.Region);
    // Neither flag follows from the other: screen-256color has no style but takes the query, while
    // linux has a style and is not asked.
    EXPECT_EQ(d.Capabilities.TakesStyleQuery, c.Query);
    EXPECT_EQ(ViewOf(d.Capabilities.KeypadTransmit), c.Transmit);
    EXPECT_EQ(ViewOf(d.Capabilities.KeypadLocal), c.Local);
  }
  // No description at all: the xterm set, no keypad mode, no key strings.
  const ::TerminalDescription none = DescribeTerminal(nullptr, system);
  EXPECT_TRUE(none.Capabilities.PlacesCursor && none.Capabilities.CursorVisibility && none.Capabilities.CursorStyle &&
              none.Capabilities.ColumnMove && none.Capabilities.ScrollRegion);
  EXPECT_EQ(none.Capabilities.KeypadTransmit.Length, 0);
  EXPECT_EQ(none.KeyCount, 0);
}

// Looks for one entry that matches in bytes, key and modifiers at once; the same bytes listed for
// another key do not count. Only the first KeyCount elements of Keys are looked at, and the bytes
// are compared by length, not up to a NUL.
bool HasKeyString(const ::TerminalDescription& d, std::string_view bytes, TerminalKey which, std::uint8_t modifiers) {
  for (int i = 0; i < d.KeyCount; ++i) {
    const KeyString& key = d.Keys[i];
    if (std::string_view(reinterpret_cast<const char*>(key.Bytes), key.Length) == bytes && key.Which == which &&
        key.Modifiers == modifiers)
      return true;
  }
  return false;
}

TEST(DescribeTerminal, HandsTheKeyStringsOver) {
  if (!StringCapabilities("st-256color")) GTEST_SKIP() << "no terminfo entry for st-256color";
  const ::TerminalDescription st = DescribeTerminal("st-256color", {});
  auto has = [&](std::string_view bytes, TerminalKey which, std::uint8_t modifiers) {
    return HasKeyString(st, bytes, which, modifiers);
  };
  EXPECT_TRUE(has("\x1b[3~", TerminalKey::Delete, NoModifier));
  EXPECT_TRUE(has("\x1b[2~", TerminalKey::Insert, NoModifier));
  EXPECT_TRUE(has("\x1b[1~", TerminalKey::Home, NoModifier));
  EXPECT_TRUE(has("\x1b[4~", TerminalKey::End, NoModifier));
  EXPECT_TRUE(has("\x1bOD", TerminalKey::Left, NoModifier));
  EXPECT_TRUE(has("\x1bOP", TerminalKey::F1, NoModifier));
  // The number after the semicolon is 1 plus the modifier bits, Shift 1, Alt 2 and Ctrl 4: so 5 is
  // Ctrl, and below 2 is Shift and 3 is Alt.
  EXPECT_TRUE(has("\x1b[1;5D", TerminalKey::Left, CtrlHeld));
  EXPECT_TRUE(has("\x1b[3;2~", TerminalKey::Delete, ShiftHeld));
  EXPECT_TRUE(has("\x1b[1;3D", TerminalKey::Left, AltHeld));
  // Keys reach a terminal that cannot place its cursor too, the two-byte
  // strings of a VT52 among them.
  const ::TerminalDescription vt52 = DescribeTerminal("vt52", {});
  // The literal is split because a hex escape takes in every hex digit that follows: "\x1bD" would
  // be the single escape 1BD. The same holds for A below, but not for the question mark of F5.
  EXPECT_TRUE(HasKeyString(vt52,
                           "\x1b"
                           "D",
                           TerminalKey::Left, NoModifier));
  EXPECT_TRUE(HasKeyString(vt52,
                           "\x1b"
                           "A",
                           TerminalKey::Up, NoModifier));
  EXPECT_TRUE(HasKeyString(vt52, "\x1b?t", TerminalKey::F5, NoModifier));
}

// The family follows from the name, with a description or without one: the
// Linux console's own cursor shapes (CSI ? n c) and no style query, or
// xterm's DECSCUSR.
TEST(DescribeTerminal, TheLinuxConsoleByName) {
  // No description can be found here, so whatever differs between the rows comes from the name
  // alone.
  const TerminfoPlaces nowhere = {"/nonexistent-a", "/nonexistent-b", "/nonexistent-c", "/nonexistent-d"};
  // linux counts by itself or followed by a dash and more, so linux-16color belongs to the family
  // and linuxish does not. AsFound is the sequence that brings back the shape the terminal had; it
  // is empty for the xterm family.
  const struct {
    const char* Term;
    const char* Underline;
    const char* AsFound;
    bool Query;
  } cases[] = {
      {"linux", "\x1b[?2c", "\x1b[?0c", false}, {"linux-16color", "\x1b[?2c", "\x1b[?0c", false},
      {"linuxish", "\x1b[4 q", "", true},       {"xterm-256color", "\x1b[4 q", "", true},
      {nullptr, "\x1b[4 q", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Term ? c.Term : "(unset)");
    const TerminalCapabilities capabilities = DescribeTerminal(c.Term, nowhere).Capabilities;
    EXPECT_EQ(ViewOf(capabilities.Shapes.Underline), c.Underline);
    EXPECT_EQ(ViewOf(capabilities.Shapes.AsFound), c.AsFound);
    EXPECT_TRUE(capabilities.CursorStyle);
    EXPECT_EQ(capabilities.TakesStyleQuery, c.Query);
  }
  // The rows above need no installed entry and have been checked by now, so the test ends as
  // passed, not as skipped.
  if (!StringCapabilities("linux")) return;
  const TerminalCapabilities installed = DescribeTerminal("linux", {}).Capabilities;
  // With a real description at hand the name still decides: the block shape is the console's own
  // sequence.
  EXPECT_EQ(ViewOf(installed.Shapes.Block), "\x1b[?8c");
}

}  // namespace
