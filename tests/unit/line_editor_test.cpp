// The line editor driven by key sequences on the in-memory display: the text
// it returns, what the screen shows, where the cursor rests, and the bell.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/console_run.h"
#include "console/line_editor.h"
#include "console/program_end.h"
#include "console/screen_output.h"
#include "platform/cp437.h"
#include "platform/pc_keys.h"
#include "tests/support/memory_platform.h"
#include "tests/unit/test_names.h"

namespace {

// A key script: characters stand for themselves, {Name} for a named key.
std::vector<Key> Keys(std::string_view script) {
  struct Named {
    std::string_view Name;
    Key Value;
  };
  static const Named names[] = {
      {"Enter", Key::Character(13)},
      {"Bksp", Key::Character(8)},
      {"Tab", Key::Character(9)},
      {"Esc", Key::Character(27)},
      {"CtrlC", Key::Character(3)},
      {"CtrlT", Key::Character(20)},
      {"CtrlE", Key::Character(5)},
      {"CtrlU", Key::Character(21)},
      {"CtrlB", Key::Character(2)},
      {"CtrlF", Key::Character(6)},
      {"CtrlR", Key::Character(18)},
      {"CtrlK", Key::Character(11)},
      {"CtrlN", Key::Character(14)},
      {"CtrlJ", Key::Character(10)},
      {"CtrlG", Key::Character(7)},
      {"Break", Key::BreakKey()},
      {"Home", Key::ExtendedKey(PcKey::Home)},
      {"Up", Key::ExtendedKey(PcKey::Up)},
      {"PgUp", Key::ExtendedKey(PcKey::PageUp)},
      {"Left", Key::ExtendedKey(PcKey::Left)},
      {"Right", Key::ExtendedKey(PcKey::Right)},
      {"End", Key::ExtendedKey(PcKey::End)},
      {"Down", Key::ExtendedKey(PcKey::Down)},
      {"Ins", Key::ExtendedKey(PcKey::Insert)},
      {"Del", Key::ExtendedKey(PcKey::Delete)},
      {"CtrlLeft", Key::ExtendedKey(PcKey::CtrlLeft)},
      {"CtrlRight", Key::ExtendedKey(PcKey::CtrlRight)},
      {"CtrlEnd", Key::ExtendedKey(PcKey::CtrlEnd)},
      {"F1", Key::ExtendedKey(PcKey::F1)},
      {"F12", Key::ExtendedKey(PcKey::F12)},
      {"AltA", Key::ExtendedKey(PcKey::AltA)},
      // Esc and a character in one read, as a terminal multiplexer passes them.
      {"Esc4", Key::EscapedKey(PcKey::Alt4, '4')},
      {"Escx", Key::EscapedKey(PcKey::AltX, 'x')},
      {"EscEnter", Key::EscapedKey(PcKey::AltEnter, 13)},
      {"EscBksp", Key::EscapedKey(PcKey::AltBackspace, 8)},
      {"EscEsc", Key::EscapedKey(PcKey::AltEsc, 27)},
      {"ShiftF1", Key::ExtendedKey(PcKey::ShiftF1)},
      {"Ctrl2", Key::ExtendedKey(PcKey::Ctrl2)},
  };
  std::vector<Key> keys;
  for (std::size_t i = 0; i < script.size(); ++i) {
    if (script[i] != '{') {
      keys.push_back(Key::Character(static_cast<std::uint8_t>(script[i])));
      continue;
    }
    std::size_t close = script.find('}', i);
    std::string_view name = script.substr(i + 1, close - i - 1);
    bool found = false;
    for (const Named& n : names) {
      if (n.Name == name) {
        keys.push_back(n.Value);
        found = true;
      }
    }
    EXPECT_TRUE(found) << name;
    i = close;
  }
  return keys;
}

struct Editor {
  MemoryPlatform Machine;
  explicit Editor(int row = 1, int column = 1, int width = 80, int height = 25) {
    Machine.Display = MemoryDisplay(width, height, row, column);
    StartConsole(Machine.Get());
  }
  std::string Read(std::string_view script) {
    for (Key key : Keys(script)) Machine.Keys.Press(key);
    String line = ReadInputLine(nullptr);
    return std::string(line.View());
  }
  std::string Row(int row) const { return Machine.Display.RowText(row); }
};

std::string WithoutTrailingBlanks(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

struct EditCase {
  const char* Script;
  const char* Text;
  int Bells = 0;
};

class LineEditorKeys : public testing::TestWithParam<EditCase> {};

TEST_P(LineEditorKeys, TextScreenAndBell) {
  const EditCase& c = GetParam();
  Editor editor;
  EXPECT_EQ(editor.Read(c.Script), c.Text);
  EXPECT_EQ(editor.Row(1), WithoutTrailingBlanks(c.Text));
  EXPECT_EQ(editor.Machine.Display.Bells, c.Bells);
  EXPECT_TRUE(editor.Machine.Keys.Queue.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Editing, LineEditorKeys,
    testing::Values(EditCase{"abc{Enter}", "abc"},
                    // Overwrite, insert, and the keys that turn insert mode off or leave it.
                    EditCase{"abc{Left}{Left}X{Enter}", "aXc"}, EditCase{"abc{Left}{Left}{Ins}XY{Enter}", "aXYbc"},
                    EditCase{"abc{Ins}{Left}X{Enter}", "abX"}, EditCase{"ab{Home}{Ins}{CtrlR}X{Enter}", "Xb"},
                    EditCase{"abcd{Left}{Left}{Ins}{Bksp}X{Enter}", "aXcd"},
                    EditCase{"ab{Home}{Ins}{CtrlJ}X{Enter}", "Xb"},
                    // Deleting.
                    EditCase{"abc{Bksp}{Enter}", "ab"}, EditCase{"abc{Home}{Bksp}{Enter}", "bc"},
                    EditCase{"{Bksp}{Del}{Enter}", ""}, EditCase{"abc{Home}{Del}{Enter}", "bc"},
                    EditCase{"abc{Del}{Enter}", "abc"}, EditCase{"abcdef{Home}{Right}{Right}{CtrlEnd}{Enter}", "ab"},
                    EditCase{"abcdef{Left}{Left}{CtrlE}{Enter}", "abcd"}, EditCase{"abc{Ins}{Esc}x{Home}y{Enter}", "y"},
                    EditCase{"abc{CtrlU}{Enter}", ""},
                    // Right at the end types a blank; Tab fills to a multiple of 8 from the line's start.
                    EditCase{"ab{Right}{Right}{Enter}", "ab  "}, EditCase{"{Tab}{Enter}", "        "},
                    EditCase{"abc{Tab}x{Enter}", "abc     x"}, EditCase{"12345678{Tab}x{Enter}", "12345678        x"},
                    EditCase{"abcdefgh{Home}{Ins}{Tab}{Enter}", "        abcdefgh"},
                    // Cursor keys and their control codes.
                    EditCase{"ab{CtrlK}X{CtrlN}Y{Enter}", "XbY"}, EditCase{"ab\x1dX\x1cY{Enter}", "aX Y"},
                    EditCase{"one two  three{CtrlLeft}{CtrlLeft}X{Enter}", "one Xwo  three"},
                    EditCase{"one two  three{Home}{CtrlRight}{CtrlRight}X{Enter}", "one two  Xhree"},
                    EditCase{"a-b{CtrlB}{CtrlB}{CtrlB}X{Enter}", "X-b"},
                    EditCase{"ab  {Home}{CtrlF}{CtrlF}X{Enter}", "ab  X"},
                    // Keys without use: some with the bell, some silent.
                    EditCase{"ab{Up}{Down}{PgUp}{AltA}{ShiftF1}{CtrlG}{Ctrl2}{F1}{F12}c{Enter}", "abc", 7},
                    // Esc and a character whose Alt form has no use on the line: the
                    // Esc key, then the character; Alt typed as such rings the bell.
                    EditCase{"999{Esc4}2{Enter}", "42"}, EditCase{"ab{Ins}{Left}{Escx}y{Enter}", "xy"},
                    EditCase{"12{EscEnter}", ""}, EditCase{"12{EscBksp}{Enter}", ""},
                    EditCase{"12{EscEsc}3{Enter}", "3"}, EditCase{"12{AltA}3{Enter}", "123", 1},
                    // Every code is shown as its glyph, control codes included.
                    EditCase{"\x01\x04\x0f\x16\x7f\xe1{Enter}", "\x01\x04\x0f\x16\x7f\xe1"}),
    [](const auto& p) { return TestNameOf(p.param.Script); });

TEST(LineEditorLimit, TheWholeBatchOrNothingUpTo255) {
  Editor editor;
  // {End} between the groups puts each group into the text as one batch.
  std::string script = std::string(250, 'a') + "{End}" + "bbbbbb{End}";
  for (int i = 0; i < 5; ++i) script += "c{End}";
  script += "d{End}e{Enter}";
  std::string line = editor.Read(script);
  EXPECT_EQ(line, std::string(250, 'a') + "ccccc");
  EXPECT_EQ(editor.Machine.Display.Bells, 3);  // the six b's, the d and the e
  EXPECT_EQ(editor.Row(4), std::string(10, 'a') + "ccccc");
}

// Where the cursor rests when Enter is pressed: the statement's new line
// counts from there.
TEST(LineEditorRows, WrapsAtTheLastColumnAndNeverRestsPastIt) {
  struct Case {
    const char* Script;
    int Row, Column;
  } cases[] = {
      {"abcdefghij{Enter}", 2, 5},
      {"abcdef{Enter}", 2, 1},  // exactly filled: the cursor waits on the next row
      {"abcdefghij{Home}{Right}{Right}{Right}{Right}{Right}{Right}{Enter}", 2, 1},
      {"abcdefghij{Home}{Right}{Right}{Right}{Right}{Right}{Right}{Left}{Enter}", 1, 80},
      {"abcdefghij{Home}{Enter}", 1, 75},
  };
  for (const Case& c : cases) {
    Editor editor(1, 75);
    std::string line = editor.Read(c.Script);
    EXPECT_EQ(editor.Row(1), std::string(74, ' ') + line.substr(0, 6)) << c.Script;
    EXPECT_EQ(editor.Row(2), line.size() > 6 ? line.substr(6) : "") << c.Script;
    EXPECT_EQ(TheConsole().State.CursorRow, c.Row) << c.Script;
    EXPECT_EQ(TheConsole().State.CursorColumn, c.Column) << c.Script;
  }
}

TEST(LineEditorRows, TheLineMovesUpWhenTheTextAreaScrolls) {
  Editor editor(24, 1);
  WriteText(std::string(69, 'p'));
  // The text passes the bottom row: the area scrolls and the line's start
  // moves to row 23, where Home and a new character must find it.
  EXPECT_EQ(editor.Read("ABCDEFGHIJKLMNOPQRST{Home}X{End}{Bksp}{Bksp}{Bksp}{Bksp}{Bksp}{Bksp}{Bksp}{Bksp}{Bksp}{Bksp}"
                        "{Home}{Right}{Enter}"),
            "XBCDEFGHIJ");
  EXPECT_EQ(editor.Row(22), "");
  EXPECT_EQ(editor.Row(23), std::string(69, 'p') + "XBCDEFGHIJ");
  EXPECT_EQ(editor.Row(24), "");
  EXPECT_EQ(editor.Row(25), "");
  EXPECT_EQ(TheConsole().State.CursorRow, 23);
  EXPECT_EQ(TheConsole().State.CursorColumn, 71);
}

TEST(LineEditorRows, FillingTheBottomRowScrollsForTheCursor) {
  Editor editor(24, 75);
  EXPECT_EQ(editor.Read("abcdef{Enter}"), "abcdef");
  EXPECT_EQ(editor.Row(23), std::string(74, ' ') + "abcdef");
  EXPECT_EQ(TheConsole().State.CursorRow, 24);
  EXPECT_EQ(TheConsole().State.CursorColumn, 1);
}

TEST(LineEditorCursor, ShownOnlyWhileWaitingInTheShapeOfTheMode) {
  MemoryPlatform machine;
  WaitingKeyboard keys(machine.Display, Keys("ab{Ins}c{Home}d{Enter}"));
  Platform platform = machine.Get();
  platform.Keys = &keys;
  StartConsole(platform);
  String line = ReadInputLine(nullptr);
  EXPECT_EQ(line.View(), "dbc");
  std::string shapes;
  for (const WaitingKeyboard::Wait& wait : keys.Waits)
    shapes += !wait.Visible ? '-' : wait.Shape == CursorShape::HalfBlock ? 'I' : '_';
  EXPECT_EQ(shapes, "___II__");
  EXPECT_FALSE(machine.Display.CursorVisible);
}

TEST(LineEditorLabelLine, CtrlTShowsAndHidesItWithoutTouchingTheLine) {
  Editor editor(3, 1);
  EXPECT_EQ(editor.Read("ab{CtrlT}c{Enter}"), "abc");
  EXPECT_EQ(editor.Row(25), "1       2       3       4       5       6       7       8       9       10");
  EXPECT_EQ(editor.Row(3), "abc");
  EXPECT_EQ(editor.Read("{CtrlT}d{Enter}"), "d");
  EXPECT_EQ(editor.Row(25), "");
  EXPECT_EQ(editor.Row(3), "abcd");
}

TEST(LineEditorBreak, TheTextStaysAndBreakFollowsItsEnd) {
  struct Case {
    const char* Script;
    int Row;
    const char* Shown;
  } cases[] = {
      {"12{CtrlC}", 1, "12*Break*"},
      {"1234{Home}{Break}", 1, "1234*Break*"},
      {"12{Ins}3{CtrlC}more{Enter}", 1, "123*Break*"},  // keys after the break are never read
  };
  for (const Case& c : cases) {
    Editor editor;
    EXPECT_THROW(editor.Read(c.Script), ProcessEnded) << c.Script;
    EXPECT_EQ(editor.Row(c.Row), c.Shown) << c.Script;
  }
  Editor wrapped(1, 75);
  EXPECT_THROW(wrapped.Read("abcdefghij{Home}{CtrlC}"), ProcessEnded);
  EXPECT_EQ(wrapped.Row(2), "ghij*Break*");
}

// What a dumb terminal 80 columns wide shows of the bytes it gets: UTF-8
// characters (as their PC codes), carriage return, line feed, backspace (not
// past column 1) and the bell; the row wraps after its last column.
struct Teletype {
  std::vector<std::u32string> Rows{1};
  std::size_t Row = 0, Column = 0;
  int Bells = 0;

  void Feed(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
      const auto lead = static_cast<unsigned char>(bytes[i]);
      const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
      for (int k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
      i += static_cast<std::size_t>(length);
      if (c == '\r')
        Column = 0;
      else if (c == '\n')
        NextRow();
      else if (c == '\b')
        Column -= Column > 0 ? 1 : 0;
      else if (c == '\a')
        ++Bells;
      else
        Put(c);
    }
  }
  void NextRow() {
    if (++Row == Rows.size()) Rows.emplace_back();
  }
  void Put(char32_t c) {
    if (Column == 80) {
      NextRow();
      Column = 0;
    }
    std::u32string& row = Rows[Row];
    if (row.size() <= Column) row.resize(Column + 1, U' ');
    row[Column++] = c;
  }
  // Row `row` (1-based) as PC codes, trailing blanks removed.
  std::string Text(std::size_t row) const {
    std::string text;
    if (row <= Rows.size())
      for (char32_t c : Rows[row - 1]) text += static_cast<char>(CodeOfCharacter(c));
    return WithoutTrailingBlanks(text);
  }
};

// A dumb terminal (standard output a terminal that cannot place its cursor):
// the line is edited on its row with backspaces and rewriting, and once it
// is finished the terminal shows it whole after the prompt.
struct DumbTerminal {
  MemoryPlatform Machine;
  Teletype Term;
  DumbTerminal() {
    Machine.OutputIsConsole = false;
    Machine.OutputIsDumbTerminal = true;
    StartConsole(Machine.Get());
  }
  std::string Read(std::string_view prompt, std::string_view script) {
    WriteText(prompt);
    for (Key key : Keys(script)) Machine.Keys.Press(key);
    String line = ReadInputLine(nullptr);
    Term.Feed(std::string_view(Machine.Output.Bytes).substr(Fed));
    Fed = Machine.Output.Bytes.size();
    return std::string(line.View());
  }
  std::string Row(std::size_t row) const { return Term.Text(row); }
  std::size_t Fed = 0;  // the bytes the terminal has had
};

TEST(LineEditorDumbTerminal, EditsOnTheRowAndShowsTheWholeLineAtTheEnd) {
  const std::string longText(120, 'q');
  const struct {
    std::string Script;
    std::string Text;
  } cases[] = {
      {"abc{Enter}", "abc"},
      {"abc{Home}{Del}{Enter}", "bc"},
      {"abc{Home}{Ins}X{Enter}", "Xabc"},
      {"hello world{CtrlLeft}{CtrlE}{Bksp}{Enter}", "hello"},
      {"abc{Left}{Left}{Bksp}{Right}{Right}{Right}{Enter}", "bc "},
      {"12345{Esc}67{Enter}", "67"},
      {"ab{Tab}c{Enter}", "ab      c"},
      {"xy{CtrlG}{Up}{Enter}", "xy"},
      {longText + "{Home}Z{End}!{Enter}", "Z" + longText.substr(1) + "!"},
      {longText + "{Home}{Del}{Del}{CtrlE}ab{Enter}", "ab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Script);
    DumbTerminal dumb;
    EXPECT_EQ(dumb.Read("? ", c.Script), c.Text);
    const std::string line = "? " + c.Text;
    EXPECT_EQ(dumb.Row(1), WithoutTrailingBlanks(line.substr(0, 80)));
    EXPECT_EQ(dumb.Row(2), WithoutTrailingBlanks(line.size() > 80 ? line.substr(80) : ""));
    for (unsigned char byte : dumb.Machine.Output.Bytes) {
      const bool allowed = byte >= 0x20 || byte == '\r' || byte == '\n' || byte == '\b' || byte == '\a';
      ASSERT_TRUE(allowed && byte != 0x7f) << "control byte " << int{byte};
    }
    EXPECT_EQ(TheConsole().State.StreamColumn, 3 + static_cast<int>(c.Text.size())) << "counted as written";
  }
}

TEST(LineEditorDumbTerminal, ControlCodesShowAsGlyphsAndTheBellRings) {
  DumbTerminal dumb;
  EXPECT_EQ(dumb.Read("? ", "a\x01\x04\x16\x9b\xe1{CtrlG}{Enter}"), "a\x01\x04\x16\x9b\xe1");
  EXPECT_EQ(dumb.Term.Rows[0], U"? a\u263a\u2666\u25ac\u00a2\u00df");  // ☺♦▬¢ß
  EXPECT_EQ(dumb.Term.Bells, 1);
  EXPECT_EQ(dumb.Machine.Output.Bytes.find('\x9b'), std::string::npos) << "¢ is no CSI";
}

// A prompt that leaves hardly any room on its row: the line goes on a fresh row.
TEST(LineEditorDumbTerminal, APromptAtTheRightEdgeLeavesTheLineAFreshRow) {
  DumbTerminal dumb;
  const std::string prompt(76, 'p');
  EXPECT_EQ(dumb.Read(prompt, "abc{Left}{Del}{Enter}"), "ab");
  EXPECT_EQ(dumb.Row(1), prompt);
  EXPECT_EQ(dumb.Row(2), "ab");
}

// The fresh row belongs to that one line: after the line end, a long answer
// at the next prompt, written whole again at its end, still keeps the
// prompt before it on its row.
TEST(LineEditorDumbTerminal, AFreshRowIsForgottenAtTheLineEnd) {
  DumbTerminal dumb;
  const std::string prompt(76, 'p');
  EXPECT_EQ(dumb.Read(prompt, "abc{Enter}"), "abc");
  NewLine();
  const std::string answer(100, 'y');
  EXPECT_EQ(dumb.Read("Do another calculation? (Y/N)? ", answer + "{Enter}"), answer);
  EXPECT_EQ(dumb.Row(3), "Do another calculation? (Y/N)? " + answer.substr(0, 49));
  EXPECT_EQ(dumb.Row(4), answer.substr(49));
}

}  // namespace
