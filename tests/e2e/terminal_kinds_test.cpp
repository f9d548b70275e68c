// The program on terminals of different descriptions, each sent the keys
// that terminal really sends and read back through a terminal emulator: a
// dumb terminal, a VT100 (no cursor visibility, cursor styles, column moves),
// st and xterm (keypad transmit mode, the cursor style query).
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/program_runs.h"

namespace {

constexpr int PromptRow = 12;

enum class EditKey { Home, End, Left, Right, WordLeft, WordRight, Delete, Insert };

struct TerminalKind {
  const char* Term;
  // What the terminal sends for each key while the program runs; the keys it
  // lacks are typed as their control codes (Ctrl-K for Home and so on).
  std::map<EditKey, std::string> Keys;
  bool Screen;                          // false: a dumb terminal, no escape sequence at all
  std::vector<std::string> Declared;    // sequences the program must send
  std::vector<std::string> Undeclared;  // and ones it must never send
};

void PrintTo(const TerminalKind& kind, std::ostream* out) { *out << kind.Term; }

const std::map<EditKey, std::string> ControlKeys = {
    {EditKey::Home, "\x0b"},     {EditKey::End, "\x0e"},       {EditKey::Left, "\x1d"},      {EditKey::Right, "\x1c"},
    {EditKey::WordLeft, "\x02"}, {EditKey::WordRight, "\x06"}, {EditKey::Delete, "\x1b[3~"}, {EditKey::Insert, "\x12"},
};

const TerminalKind Kinds[] = {
    {"dumb", ControlKeys, false, {}, {"\x1b"}},
    // A VT100 in keypad transmit mode: its arrows in the application form.
    {"vt100",
     {{EditKey::Home, "\x0b"},
      {EditKey::End, "\x0e"},
      {EditKey::Left, "\x1bOD"},
      {EditKey::Right, "\x1bOC"},
      {EditKey::WordLeft, "\x02"},
      {EditKey::WordRight, "\x06"},
      {EditKey::Delete, "\x1b[3~"},
      {EditKey::Insert, "\x12"}},
     true,
     {"\x1b[?1h\x1b="},
     {"\x1b[?25", " q", "\x1bP$q"}},
    // st in keypad transmit mode, as its description lists the keys.
    {"st-256color",
     {{EditKey::Home, "\x1b[1~"},
      {EditKey::End, "\x1b[4~"},
      {EditKey::Left, "\x1bOD"},
      {EditKey::Right, "\x1bOC"},
      {EditKey::WordLeft, "\x1b[1;5D"},
      {EditKey::WordRight, "\x1b[1;5C"},
      {EditKey::Delete, "\x1b[3~"},
      {EditKey::Insert, "\x1b[2~"}},
     true,
     {"\x1b[?1h\x1b=", "\x1bP$q q\x1b\\\x1b[c", "\x1b[4 q"},
     {}},
    {"xterm-256color",
     {{EditKey::Home, "\x1bOH"},
      {EditKey::End, "\x1bOF"},
      {EditKey::Left, "\x1bOD"},
      {EditKey::Right, "\x1bOC"},
      {EditKey::WordLeft, "\x1b[1;5D"},
      {EditKey::WordRight, "\x1b[1;5C"},
      {EditKey::Delete, "\x1b[3~"},
      {EditKey::Insert, "\x1b[2~"}},
     true,
     {"\x1b[?1h\x1b=", "\x1bP$q q\x1b\\\x1b[c", "\x1b[4 q"},
     {}},
};

// One editing step: the keys, then the input row and the cursor's column.
struct Edit {
  std::vector<std::string> Keys;
  std::string Row;
  int Column;
};

// Whether `bytes` is valid UTF-8 holding no C1 control (U+0080..U+009F).
bool IsCleanUtf8(const std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const int more = lead < 0x80                    ? 0
                     : lead >= 0xC2 && lead <= 0xDF ? 1
                     : lead >= 0xE0 && lead <= 0xEF ? 2
                     : lead >= 0xF0 && lead <= 0xF4 ? 3
                                                    : -1;
    if (more < 0 || i + static_cast<std::size_t>(more) >= bytes.size()) return false;
    for (int k = 1; k <= more; ++k)
      if ((static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]) & 0xC0) != 0x80) return false;
    if (lead == 0xC2 && static_cast<unsigned char>(bytes[i + 1]) < 0xA0) return false;
    i += static_cast<std::size_t>(more) + 1;
  }
  return true;
}

class TerminalKinds : public testing::TestWithParam<TerminalKind> {};

// Every editing key does what it should, with the bytes the terminal sends;
// the program sends what the description declares and nothing it does not;
// the end leaves the terminal as found.
TEST_P(TerminalKinds, EditingKeysWorkAndOnlyDeclaredSequencesAreSent) {
  const TerminalKind& kind = GetParam();
  TerminalSession::Options options;
  options.Environment = {std::string("TERM=") + kind.Term};
  TerminalSession session(options);
  ASSERT_TRUE(session.WaitForText("<0> Quit")) << session.Screen();
  ASSERT_TRUE(session.WaitForCursor({PromptRow, 3})) << session.Screen();
  auto key = [&](EditKey k) { return kind.Keys.at(k); };
  const Edit edits[] = {
      {{"abc"}, "? abc", 6},
      {{key(EditKey::Home)}, "? abc", 3},
      {{key(EditKey::Delete)}, "? bc", 3},
      {{key(EditKey::Insert), "X"}, "? Xbc", 4},
      {{key(EditKey::End), key(EditKey::Left), key(EditKey::Left)}, "? Xbc", 4},
      {{"\x7f"}, "? bc", 3},                                                         // Backspace
      {{key(EditKey::Right), key(EditKey::Right), key(EditKey::Right)}, "? bc", 6},  // a blank at the end
      {{"\x1b"}, "?", 3},                                                            // a lone Esc erases the line
      {{"one two"}, "? one two", 10},
      {{key(EditKey::WordLeft)}, "? one two", 7},
      {{key(EditKey::WordLeft)}, "? one two", 3},
      {{key(EditKey::WordRight)}, "? one two", 7},
      {{"\t"}, "? one", 11},    // blanks up to index 8, over "two"
      {{"\x05"}, "? one", 11},  // Ctrl-E: erase to the end
  };
  for (const Edit& edit : edits) {
    for (const std::string& bytes : edit.Keys) session.Send(bytes);
    ASSERT_TRUE(session.WaitForRow(PromptRow, edit.Row)) << testing::PrintToString(edit.Keys) << "\n"
                                                         << session.Screen();
    ASSERT_TRUE(session.WaitForCursor({PromptRow, edit.Column}))
        << testing::PrintToString(edit.Keys) << ": column " << session.Cursor().Column;
  }
  if (kind.Screen) {
    session.Send("\x14");  // Ctrl-T: the key label line
    ASSERT_TRUE(session.WaitForRow(25, "1       2       3       4       5       6       7       8       9       10"))
        << session.Screen();
    session.Send("\x14");
    ASSERT_TRUE(session.WaitForRow(25, ""));
  }
  session.Send(
      "\x15"
      "0\r");
  const ProcessEnd end = session.WaitForExit();
  ASSERT_TRUE(end.Exited && end.ExitStatus == 0);
  EXPECT_EQ(session.Row(PromptRow + 1), FarewellRow) << session.Screen();
  EXPECT_EQ(session.Settings(), session.SettingsBefore());

  const std::string& raw = session.RawOutput();
  for (const std::string& sequence : kind.Declared)
    EXPECT_NE(raw.find(sequence), std::string::npos) << "never sent " << testing::PrintToString(sequence);
  for (const std::string& sequence : kind.Undeclared)
    EXPECT_EQ(raw.find(sequence), std::string::npos) << "sent " << testing::PrintToString(sequence);
  if (kind.Screen) {
    const std::size_t local = raw.rfind("\x1b[?1l\x1b>");
    EXPECT_TRUE(local != std::string::npos && local > raw.rfind("\x1b[?1h")) << "the keypad back in its normal mode";
    EXPECT_TRUE(session.CursorVisible());
  }
}

INSTANTIATE_TEST_SUITE_P(Terms, TerminalKinds, testing::ValuesIn(Kinds), [](const auto& p) {
  std::string name = p.param.Term;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
});

// A dumb terminal shows what is typed as it is typed, every code as its
// glyph, and never gets a control byte but CR, LF, BS and BEL, nor a byte
// that is not part of a valid UTF-8 character.
TEST(DumbTerminal, EchoesGlyphsAsTypedAndSendsNoControlBytes) {
  TerminalSession::Options options;
  options.Environment = {"TERM=dumb"};
  TerminalSession session(options);
  ASSERT_TRUE(session.WaitForCursor({PromptRow, 3})) << session.Screen();
  session.Send("ab\x01\x04\x16");
  ASSERT_TRUE(session.WaitForRow(PromptRow, "? ab☺♦▬")) << session.Screen();
  session.Send("é½░▓ß¢");
  ASSERT_TRUE(session.WaitForRow(PromptRow, "? ab☺♦▬é½░▓ß¢")) << session.Screen();
  session.Send("\x07");  // Ctrl-G: the bell
  session.Send("\r");
  ASSERT_TRUE(session.WaitForText("Redo from start")) << session.Screen();
  EXPECT_EQ(session.Row(PromptRow), "? ab☺♦▬é½░▓ß¢");
  // A line longer than the row is edited in a window and shown whole at the end.
  session.Send(std::string(99, 'w') + "e");
  ASSERT_TRUE(session.WaitForText("we\n")) << session.Screen();
  session.Send("\x0bZ");  // Home, then Z over the first w
  ASSERT_TRUE(session.WaitForRow(PromptRow + 3, "? Z" + std::string(76, 'w'))) << session.Screen();
  ASSERT_TRUE(session.WaitForCursor({PromptRow + 3, 4}));
  session.Send("\r");
  ASSERT_TRUE(session.WaitForRow(PromptRow + 4, std::string(21, 'w') + "e")) << session.Screen();
  EXPECT_EQ(session.Row(PromptRow + 3), "? Z" + std::string(77, 'w'));
  session.Send("0\r");
  ASSERT_TRUE(session.WaitForExit().Exited);

  const std::string& raw = session.RawOutput();
  for (unsigned char byte : raw) {
    const bool allowed = byte >= 0x20 || byte == '\r' || byte == '\n' || byte == '\b' || byte == '\a';
    ASSERT_TRUE(allowed && byte != 0x7f) << "control byte " << int{byte};
  }
  EXPECT_TRUE(IsCleanUtf8(raw));
  EXPECT_NE(raw.find('\a'), std::string::npos) << "the bell";
}

// A line longer than the room on its row shows as a window that holds the
// cursor, moved on by half a row when the cursor leaves it: after 120
// digits typed behind "? " (77 columns of room) the row shows the last 38.
TEST(DumbTerminal, ALongLineShowsAWindowMovedByHalfARow) {
  TerminalSession::Options options;
  options.Environment = {"TERM=dumb"};
  TerminalSession session(options);
  ASSERT_TRUE(session.WaitForCursor({PromptRow, 3})) << session.Screen();
  std::string digits;
  for (int i = 0; i < 120; ++i) digits += static_cast<char>('0' + i % 10);
  session.Send(digits);
  ASSERT_TRUE(session.WaitForRow(PromptRow, "? " + digits.substr(82))) << session.Screen();
  EXPECT_TRUE(session.WaitForCursor({PromptRow, 41}));
  session.Send("\x0b");  // Home: the window back at the start
  ASSERT_TRUE(session.WaitForRow(PromptRow, "? " + digits.substr(0, 77))) << session.Screen();
  EXPECT_TRUE(session.WaitForCursor({PromptRow, 3}));
  session.Send("\x0e");  // End
  ASSERT_TRUE(session.WaitForRow(PromptRow, "? " + digits.substr(82))) << session.Screen();
  session.Send(
      "\x15"
      "0\r");
  EXPECT_TRUE(session.WaitForExit().Exited);
}

// The NO87 echo on a dumb terminal: its control codes as glyphs, as every
// other text there.
TEST(DumbTerminal, ShowsTheNo87EchoWithControlCodesAsGlyphs) {
  TerminalSession::Options options;
  options.Environment = {"TERM=dumb", "NO87=x\x1b[2J\x9by"};
  TerminalSession session(options);
  ASSERT_TRUE(session.WaitForText("<0> Quit")) << session.Screen();
  EXPECT_EQ(session.Row(1), "x←[2J¢y");
  EXPECT_EQ(session.RawOutput().find('\x1b'), std::string::npos);
  session.Send("0\r");
  EXPECT_TRUE(session.WaitForExit().Exited);
}

// After a stop and a continue the shell has had the terminal: the row of
// the line being typed is written again, its prompt and its text.
TEST(DumbTerminal, ShowsTheLineAgainAfterAStop) {
  TerminalSession::Options options;
  options.Environment = {"TERM=dumb"};
  TerminalSession session(options);
  ASSERT_TRUE(session.WaitForCursor({PromptRow, 3})) << session.Screen();
  session.Send("12");
  ASSERT_TRUE(session.WaitForRow(PromptRow, "? 12")) << session.Screen();
  session.Signal(SIGTSTP);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (session.Settings() != session.SettingsBefore()) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the terminal was not given back";
    session.Running();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  session.ForgetScreen();
  session.Signal(SIGCONT);
  ASSERT_TRUE(session.WaitForRow(1, "? 12")) << session.Screen();
  EXPECT_TRUE(session.WaitForCursor({1, 5}));
  session.Send("x\r");  // the line is whole: "12x" is not a number
  ASSERT_TRUE(session.WaitForText("Redo from start")) << session.Screen();
  session.Send("0\r");
  EXPECT_TRUE(session.WaitForExit().Exited);
}

// A dumb terminal is where someone sits too: after a break the exit pause
// shows on its rows and waits for one key, as on a terminal with a screen.
TEST(DumbTerminal, ShowsTheExitPauseAfterABreak) {
  TerminalSession::Options options;
  options.Environment = {"TERM=dumb"};
  TerminalSession session(options);
  ASSERT_TRUE(session.WaitForCursor({PromptRow, 3})) << session.Screen();
  session.Send("12\x03");
  ASSERT_TRUE(session.WaitForRow(PromptRow, "? 12*Break*")) << session.Screen();
  const ProcessEnd end = session.AnswerExitPause();
  ASSERT_TRUE(end.Ended) << session.Screen();
  EXPECT_TRUE(end.Exited && end.ExitStatus == 0);
  EXPECT_EQ(session.Row(PromptRow + 1), HitAnyKeyRow) << session.Screen();
  EXPECT_EQ(session.RawOutput().find('\x1b'), std::string::npos);
}

// A terminal whose description has no scroll region (ANSI.SYS's): scrolling
// is drawn without one, and the screen still shows what it should.
TEST(AnsiTerminal, ScrollsWithoutAScrollRegion) {
  TerminalSession::Options options;
  options.Environment = {"TERM=ansi"};
  TerminalSession session(options);
  ASSERT_TRUE(session.WaitForCursor({PromptRow, 3})) << session.Screen();
  for (int i = 0; i < 6; ++i) session.Send("abc\r");
  session.Send("xyz");
  ASSERT_TRUE(session.WaitForRow(24, "? xyz")) << session.Screen();
  EXPECT_EQ(session.Row(23), "Redo from start");
  EXPECT_EQ(session.Row(21), "? abc");
  EXPECT_EQ(session.Row(1), MenuRows[6]);
  EXPECT_EQ(session.RawOutput().find("r\x1b["), std::string::npos) << "a scroll region was set";
  EXPECT_EQ(session.RawOutput().find("\x1b[?25"), std::string::npos) << "the description has no cursor visibility";
  session.Send(
      "\x15"
      "0\r");
  EXPECT_TRUE(session.WaitForExit().Exited);
}

}  // namespace
