// Screen output over the in-memory display: the item rule, wrapping,
// scrolling, the control codes, clearing, the key label line, the redirected
// stream and the report text of the ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/console_run.h"
#include "console/program_end.h"
#include "console/screen_output.h"
#include "tests/support/memory_platform.h"
#include "tests/unit/process_end.h"

namespace {

// Exercises the console's output functions against a platform held in memory and compares the
// resulting cells, cursor, bells, flushes and stream bytes with expected values. A test fills in
// the memory platform, starts the console on it, calls the free output functions, then reads the
// memory display or byte stream. Those functions act on the one console reached through
// TheConsole(), so starting another console moves later output to the new platform. Later tests
// use scripted inputs to record whether output was released before each read, and a small byte
// buffer to check the order and bounds of held output.
struct ConsoleOnScreen {
  explicit ConsoleOnScreen(MemoryDisplay display = MemoryDisplay{}, bool redirected = false) {
    // The display and the redirection flag must be set before Machine.Get() and StartConsole,
    // because the start takes the width, height and cursor position from the display.
    Machine.Display = display;
    Machine.OutputIsConsole = !redirected;
    StartConsole(Machine.Get());
  }
  // Reads the shared console rather than Machine, so it gives the cursor of the console started
  // last; Text below reads this object's own display.
  int Row() const { return TheConsole().State.CursorRow; }
  int Column() const { return TheConsole().State.CursorColumn; }
  std::string Text(int row) const { return Machine.Display.RowText(row); }
  MemoryPlatform Machine;
};

// The console's cursor on a cell, as the line editor's view puts it.
void PlaceCursor(int row, int column) { TheConsole().Cells.MoveCursor(row, column); }

std::string Repeat(char c, int count) { return std::string(static_cast<std::size_t>(count), c); }

// Leaves the cursor at `column` of row 1 with ordinary text before it.
void MoveToColumn(int column) { PrintString(Repeat('a', column - 1), Joined); }

// Each case runs on a fresh console: filler text brings the cursor to StartColumn, Print runs,
// then the listed rows and the cursor are compared.
TEST(ScreenOutput, ItemRule) {
  struct Case {
    const char* Name;
    // Columns count from 1. On the 80-column display, a cursor column of 81 means that the row is
    // full and its wrap is still pending.
    int StartColumn;
    std::function<void()> Print;
    std::vector<std::string> Rows;  // rows 1.. as text
    int Row, Column;                // the cursor afterwards
  };
  const std::string a74 = Repeat('a', 74);
  // An item stays on the row if it ends by column 80: after 74 letters, 6 more reach column 80
  // exactly, while 7 would reach 81 and so start a new line. Zones are 14 columns wide and start
  // at 1, 15, 29, 43 and 57. From column 56 the next zone is 57 to 70, which fits; from 57 it
  // would be 71 to 84, which does not, so the line ends instead.
  const Case cases[] = {
      {"empty item ends an empty line", 1, [] { PrintString("", LineEnd); }, {""}, 2, 1},
      {"empty item after text ends that line",
       1,
       [] {
         PrintString("ab", Joined);
         // The same empty item ends the line here as on an empty line: the cursor moves down one
         // row, from column 3 of row 1 to column 1 of row 2.
         PrintString("", LineEnd);
       },
       {"ab", ""},
       2,
       1},
      {"joined items touch",
       1,
       [] {
         PrintString("Answer:", Joined);
         PrintString("42", Joined);
       },
       {"Answer:42"},
       1,
       10},
      {"a full row then a line end leaves no empty row",
       1,
       [] { PrintString(Repeat('x', 80), LineEnd); },
       {Repeat('x', 80), ""},
       2,
       1},
      {"an item one too long starts a new line",
       75,
       [] { PrintString("1234567", Joined); },
       {Repeat('a', 74), "1234567"},
       2,
       8},
      {"an item that fills the row leaves the wrap pending",
       75,
       [] { PrintString("123456", Joined); },
       {a74 + "123456", ""},
       1,
       81},
      {"the next item after a pending wrap starts a new line",
       75,
       [] {
         // Filling the row leaves the cursor at column 81 without moving down; only the next item
         // carries out the wrap, which puts "z" at column 1 of row 2.
         PrintString("123456", Joined);
         PrintString("z", Joined);
       },
       {a74 + "123456", "z"},
       2,
       2},
      {"an item longer than a row starts at column 1 and wraps",
       1,
       [] { PrintString(Repeat('y', 100), Joined); },
       {Repeat('y', 80), Repeat('y', 20)},
       2,
       21},
      {"a long item after text starts on a new line",
       5,
       [] { PrintString(Repeat('y', 100), Joined); },
       {"aaaa", Repeat('y', 80), Repeat('y', 20)},
       3,
       21},
      {"next zone from column 11", 11, [] { PrintString("", NextZone); }, {Repeat('a', 10)}, 1, 15},
      {"next zone from column 15 moves a whole zone", 15, [] { PrintString("", NextZone); }, {Repeat('a', 14)}, 1, 29},
      {"next zone from column 56", 56, [] { PrintString("", NextZone); }, {Repeat('a', 55)}, 1, 57},
      {"no whole zone left from column 57", 57, [] { PrintString("", NextZone); }, {Repeat('a', 56), ""}, 2, 1},
      {"next zone at column 1 writes a whole zone",
       1,
       [] {
         // The blanks alone would not show in the row text, which is compared without trailing
         // blanks. The "b" after them makes the zone visible: 14 blanks, "b" in column 15, cursor
         // at 16.
         PrintString("", NextZone);
         PrintString("b", Joined);
       },
       {Repeat(' ', 14) + "b"},
       1,
       16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ConsoleOnScreen screen;
    // A case that starts at column 1 prints nothing first, so its row is untouched when Print
    // runs.
    if (c.StartColumn > 1) MoveToColumn(c.StartColumn);
    c.Print();
    // Only the listed rows are compared. An empty string at the end of a list therefore matters:
    // it checks that the following row stayed blank.
    for (std::size_t row = 0; row < c.Rows.size(); ++row)
      EXPECT_EQ(screen.Text(static_cast<int>(row) + 1), c.Rows[row]) << "row " << row + 1;
    EXPECT_EQ(screen.Row(), c.Row);
    EXPECT_EQ(screen.Column(), c.Column);
  }
}

TEST(ScreenOutput, ScrollsTheTextAreaAndNeverTouchesTheLastRow) {
  ConsoleOnScreen screen;
  const std::uint8_t marker = 'Z';
  // Written straight into the display, past the console, so the console's cursor does not move and
  // a later change to this cell must come from the output under test.
  screen.Machine.Display.PutCells(25, 80, &marker, 1);
  PrintString("first", LineEnd);
  // "first" ends row 1 and these 22 lines end rows 2 to 23, which leaves the cursor on row 24, the
  // last row of the text area, with nothing scrolled yet.
  for (int row = 2; row <= 23; ++row) PrintString("row", LineEnd);
  PrintString("last", Joined);
  ASSERT_EQ(screen.Row(), 24);
  // Ending the line on row 24 scrolls by one: "first" leaves the screen, "last" moves up to row
  // 23, and the cursor stays on row 24 at column 1.
  PrintString("", LineEnd);
  EXPECT_EQ(screen.Text(1), "row");
  EXPECT_EQ(screen.Text(23), "last");
  EXPECT_EQ(screen.Text(24), "");
  EXPECT_EQ(screen.Machine.Display.Cell(25, 80), marker);
  EXPECT_EQ(screen.Row(), 24);
  EXPECT_EQ(screen.Column(), 1);

  // A wrap on the last row scrolls too, and the cursor never reaches row 25.
  PrintString(Repeat('w', 90), Joined);
  EXPECT_EQ(screen.Text(23), Repeat('w', 80));
  EXPECT_EQ(screen.Text(24), Repeat('w', 10));
  EXPECT_EQ(screen.Machine.Display.Cell(25, 80), marker);
}

TEST(ScreenOutput, ClearScreenDiscardsAPendingWrap) {
  ConsoleOnScreen screen;
  for (int row = 1; row < 24; ++row) PrintString("text", LineEnd);
  // Fills row 24 to its last column, so a wrap that would scroll the screen is pending when the
  // screen is cleared.
  PrintString(Repeat('p', 80), Joined);
  ASSERT_EQ(screen.Row(), 24);
  ASSERT_EQ(screen.Column(), 81);
  ClearScreen();
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(screen.Text(row), "") << "row " << row;
  // If the wrap had outlived the clearing, this text would start on row 2 instead of row 1.
  PrintString("next", Joined);
  EXPECT_EQ(screen.Text(1), "next");
  EXPECT_EQ(screen.Row(), 1);
  EXPECT_EQ(screen.Column(), 5);
}

// Each case puts the cursor on a cell, writes one code and checks the new cursor, row 1 and the
// bell count.
TEST(ScreenOutput, ControlCodes) {
  struct Case {
    const char* Name;
    int Row, Column;  // where the code is written
    std::uint8_t Code;
    int ExpectRow, ExpectColumn;
    std::string Row1;  // row 1 afterwards (row 1 holds "abc" before)
  };
  // Tab stops lie 8 columns apart, at 1, 9, 17 and so on, and a tab writes blanks up to the next
  // one: from column 1 it wipes "abc", from column 4 it blanks only 4 to 8. A row of 24 is the
  // lower limit for the cursor codes, since row 25 is outside the text area. A carriage return at
  // column 81 moves down one row, not two, because it takes the place of the pending wrap.
  const Case cases[] = {
      {"tab from column 1 blanks over text", 1, 1, 9, 1, 9, ""},
      {"tab from column 4", 1, 4, 9, 1, 9, "abc"},
      {"tab on a tab stop moves to the next", 1, 9, 9, 1, 17, "abc"},
      {"tab from the last column leaves the wrap pending", 2, 80, 9, 2, 81, "abc"},
      {"tab after a pending wrap starts the next row", 2, 81, 9, 3, 9, "abc"},
      {"bell does not move", 3, 5, 7, 3, 5, "abc"},
      {"11 goes home", 5, 7, 11, 1, 1, "abc"},
      {"12 clears", 5, 7, 12, 1, 1, ""},
      {"line feed ends the line", 5, 7, 10, 6, 1, "abc"},
      {"carriage return after a pending wrap breaks once", 5, 81, 13, 6, 1, "abc"},
      {"28 moves right", 5, 7, 28, 5, 8, "abc"},
      {"28 from the last column goes to the next row", 5, 80, 28, 6, 1, "abc"},
      {"28 stays in the last column of the last text row", 24, 80, 28, 24, 80, "abc"},
      {"29 moves left", 5, 7, 29, 5, 6, "abc"},
      {"29 from column 1 goes to the row above", 5, 1, 29, 4, 80, "abc"},
      {"29 stays on row 1", 1, 1, 29, 1, 1, "abc"},
      {"30 moves up", 5, 7, 30, 4, 7, "abc"},
      {"30 stays on row 1", 1, 7, 30, 1, 7, "abc"},
      {"31 moves down", 5, 7, 31, 6, 7, "abc"},
      {"31 stays on the last text row", 24, 7, 31, 24, 7, "abc"},
      {"other codes below 32 are glyphs", 1, 4, 27, 1, 5, "abc\x1b"},
      {"code 1 is a glyph", 1, 4, 1, 1, 5, "abc\x01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ConsoleOnScreen screen;
    PrintString("abc", Joined);
    // Moves the cursor without writing, which also lets a case start at column 81 with a wrap
    // pending, while "abc" remains on row 1.
    PlaceCursor(c.Row, c.Column);
    WriteChar(c.Code);
    EXPECT_EQ(screen.Row(), c.ExpectRow);
    EXPECT_EQ(screen.Column(), c.ExpectColumn);
    EXPECT_EQ(screen.Text(1), c.Row1);
    // Checked for each code, so a code other than 7 that rang the bell would fail too.
    EXPECT_EQ(screen.Machine.Display.Bells, c.Code == 7 ? 1 : 0);
  }
}

TEST(ScreenOutput, TextWithControlCodesEqualsCharacterByCharacter) {
  // The literal is split after \x1d and \x07 because a hex escape takes in as many hex digits as
  // follow it: written together, the "d" and the "f" would become part of the escapes.
  const std::string text =
      "ab\tc\x1d\x1d"
      "d\re" +
      Repeat('q', 85) +
      "\x07"
      "f";
  ConsoleOnScreen whole;
  MoveToColumn(70);
  WriteText(text);
  // From here on, output goes to this second console; the first one's display keeps the cells
  // written above, ready for the comparison.
  ConsoleOnScreen single;
  MoveToColumn(70);
  for (char c : text) WriteChar(static_cast<std::uint8_t>(c));
  for (int row = 1; row <= 4; ++row) EXPECT_EQ(whole.Text(row), single.Text(row));
  // From column 70: "a" and "b" take 70 and 71, the tab blanks 72 and stops at 73, and "c" lands
  // there. Two moves left from 74 give 72, where "d" replaces the blank, so the row ends in
  // "abdc". The carriage return then sends the rest to row 2.
  EXPECT_EQ(whole.Text(1), Repeat('a', 69) + "abdc");
  EXPECT_EQ(whole.Row(), single.Row());
  EXPECT_EQ(whole.Column(), single.Column());
}

TEST(ScreenOutput, KeyLabelLine) {
  // Each label has a field of 8 columns, so ten labels fill 80 columns, with "10" starting at
  // column 73; a 40-column screen has room for five.
  const std::string labels80 = "1       2       3       4       5       6       7       8       9       10";
  ConsoleOnScreen screen;
  PrintString("abc", Joined);
  ToggleKeyLabelLine();
  EXPECT_EQ(screen.Text(25), labels80);
  // Drawing the labels on row 25 must leave the text cursor where "abc" ended.
  EXPECT_EQ(screen.Row(), 1);
  EXPECT_EQ(screen.Column(), 4);

  ClearScreen();
  EXPECT_EQ(screen.Text(1), "");
  EXPECT_EQ(screen.Text(25), labels80);

  // The first 23 lines bring the cursor down to row 24 and the other 6 scroll, so the label line
  // is tested against real scrolling.
  for (int row = 1; row < 30; ++row) PrintString("scroll", LineEnd);
  EXPECT_EQ(screen.Text(25), labels80);

  ToggleKeyLabelLine();
  EXPECT_EQ(screen.Text(25), "");
  // Clearing redraws the label line only while it is switched on; once toggled off, it must stay
  // blank.
  ClearScreen();
  EXPECT_EQ(screen.Text(25), "");

  ConsoleOnScreen narrow(MemoryDisplay(40, 25));
  ToggleKeyLabelLine();
  EXPECT_EQ(narrow.Text(25), "1       2       3       4       5");
}

TEST(ScreenOutput, StartTakesTheDisplaysSizeAndCursor) {
  // The display's own cursor is on row 25, outside the text area, so the console starts on row 24
  // and keeps column 10.
  ConsoleOnScreen bottom(MemoryDisplay(40, 25, 25, 10));
  EXPECT_EQ(TheConsole().State.Width, 40);
  EXPECT_EQ(TheConsole().State.Height, 25);
  EXPECT_EQ(bottom.Row(), 24);
  EXPECT_EQ(bottom.Column(), 10);

  ConsoleOnScreen middle(MemoryDisplay(80, 25, 7, 3));
  EXPECT_EQ(middle.Row(), 7);
  EXPECT_EQ(middle.Column(), 3);
  PrintString("x", Joined);
  EXPECT_EQ(middle.Machine.Display.Cell(7, 3), 'x');
  EXPECT_EQ(middle.Machine.Output.Bytes, "") << "the display is the output";
}

TEST(ScreenOutput, EveryOperationReachesTheDisplayAndLeavesTheCursorHidden) {
  ConsoleOnScreen screen;
  const std::vector<std::function<void()>> operations = {
      [] { PrintString("a", Joined); },
      [] { WriteChar('b'); },
      [] { WriteText("cd"); },
      [] { NewLine(); },
      [] { ClearScreen(); },
      [] { ReportText("e"); },
      [] { ReportLineEnd(); },
      [] { ToggleKeyLabelLine(); },
      [] { SoundBell(); },
  };
  for (std::size_t i = 0; i < operations.size(); ++i) {
    SCOPED_TRACE(i);
    // Puts the console in its waiting state before each operation, so the operation must leave the
    // cursor hidden even right after a wait. The flush count is read after this call so that a
    // flush made here cannot pass for one made by the operation.
    TheConsole().Output.Line().Waiting(false);
    int flushes = screen.Machine.Display.Flushes;
    operations[i]();
    EXPECT_GT(screen.Machine.Display.Flushes, flushes);
    EXPECT_FALSE(screen.Machine.Display.CursorVisible);
  }
}

TEST(ScreenOutput, InputCursorAndRestore) {
  ConsoleOnScreen screen;
  PrintString("abc", Joined);
  TheConsole().Output.Line().Waiting(true);
  EXPECT_TRUE(screen.Machine.Display.CursorVisible);
  EXPECT_EQ(screen.Machine.Display.Shape, CursorShape::HalfBlock);
  EXPECT_EQ(screen.Machine.Display.CursorColumn, 4);
  // During a wait, a cursor move must reach the display at once, so that the visible cursor
  // follows the editing position.
  PlaceCursor(3, 9);
  EXPECT_EQ(screen.Machine.Display.CursorRow, 3);
  EXPECT_EQ(screen.Machine.Display.CursorColumn, 9);
  TheConsole().Output.Line().Waited();
  EXPECT_FALSE(screen.Machine.Display.CursorVisible);

  // 72 letters from column 9 end exactly at column 80, which leaves the console's cursor at 81.
  // The display has no such column, so the restore puts its cursor at 80.
  PrintString(Repeat('r', 72), Joined);  // to the pending wrap on row 3
  RestoreCursor();
  EXPECT_TRUE(screen.Machine.Display.CursorRestored);
  EXPECT_EQ(screen.Machine.Display.CursorRow, 3);
  EXPECT_EQ(screen.Machine.Display.CursorColumn, 80);
}

// The line editor's glyphs: every code, with no control meaning, wrapping
// and scrolling the text area as printed text does.
TEST(ScreenOutput, TheCellsShowEveryCodeAsItsGlyphAndWrap) {
  ConsoleOnScreen screen;
  DisplayCells& cells = TheConsole().Cells;
  PlaceCursor(24, 80);
  // The result is the number of rows the text area scrolled. Code 13 fills the last cell of row 24
  // and only leaves a wrap pending, giving 0; the next glyph carries out that wrap and gives 1. A
  // caller that remembers screen rows needs this count to shift them.
  EXPECT_EQ(cells.GlyphWithin(13, cells.LastTextRow()), 0) << "no scroll yet";
  EXPECT_EQ(screen.Machine.Display.Cell(24, 80), 13);
  EXPECT_EQ(screen.Column(), 81);
  EXPECT_EQ(cells.GlyphWithin(7, cells.LastTextRow()), 1) << "the wrap from the bottom row scrolled the text area";
  EXPECT_EQ(screen.Machine.Display.Bells, 0);
  EXPECT_EQ(screen.Machine.Display.Cell(23, 80), 13);
  EXPECT_EQ(screen.Machine.Display.Cell(24, 1), 7);
  EXPECT_EQ(screen.Row(), 24);
  EXPECT_EQ(screen.Column(), 2);
}

TEST(ScreenOutput, TeletypeUsesTheWholeScreen) {
  ConsoleOnScreen screen;
  const std::uint8_t marker = 'Z';
  // Row 1 holds a marker so that the later scroll can be seen to take in the whole screen.
  screen.Machine.Display.PutCells(1, 1, &marker, 1);
  PlaceCursor(24, 5);
  // Report output may use row 25: this line end moves from row 24 to row 25 without scrolling, and
  // the one after the text scrolls all 25 rows.
  ReportLineEnd();
  ReportText("report");
  EXPECT_EQ(screen.Text(25), "report");
  ReportLineEnd();
  EXPECT_EQ(screen.Text(24), "report");
  EXPECT_EQ(screen.Text(25), "");
  EXPECT_EQ(screen.Text(1), "");  // the whole screen scrolled, row 1 included
  EXPECT_EQ(screen.Row(), 25);
  EXPECT_EQ(screen.Column(), 1);
}

// With output redirected there are no cells to wrap, but the item and zone rules still apply,
// counted on a column kept for the stream.
TEST(RedirectedOutput, BytesAndStreamColumn) {
  struct Case {
    const char* Name;
    std::function<void()> Print;
    std::string Bytes;
  };
  // The width of 80 still decides where an item goes: 75 letters and 6 digits would make 81, so a
  // line end comes first. An item is never split, though, so 90 letters pass unbroken. After 56
  // letters the stream is at column 57, where no whole zone is left, so NextZone writes a line end
  // instead of blanks.
  const Case cases[] = {
      {"line end is 13 10", [] { PrintString("abc", LineEnd); }, "abc\r\n"},
      {"13 and 10 each become 13 10", [] { WriteText("a\rb\nc"); }, "a\r\nb\r\nc"},
      {"other control codes pass as bytes", [] { WriteText("\x07\t\x0c\x1c"); }, "\x07\t\x0c\x1c"},
      {"no wrap at the width", [] { PrintString(Repeat('x', 90), Joined); }, Repeat('x', 90)},
      {"make room counts the stream column",
       [] {
         PrintString(Repeat('x', 75), Joined);
         PrintString("123456", Joined);
       },
       Repeat('x', 75) + "\r\n123456"},
      {"beyond the width every item starts a new line",
       [] {
         PrintString(Repeat('x', 85), Joined);
         PrintString("y", Joined);
       },
       Repeat('x', 85) + "\r\ny"},
      {"next zone counts the stream column",
       [] {
         PrintString("ab", NextZone);
         PrintString("c", Joined);
       },
       "ab" + Repeat(' ', 12) + "c"},
      {"next zone with no whole zone left",
       [] {
         PrintString(Repeat('x', 56), NextZone);
         PrintString("c", Joined);
       },
       Repeat('x', 56) + "\r\nc"},
      {"the column restarts after a line end",
       [] {
         PrintString(Repeat('x', 70), LineEnd);
         PrintString(Repeat('y', 80), Joined);
       },
       Repeat('x', 70) + "\r\n" + Repeat('y', 80)},
      {"clearing writes nothing",
       [] {
         PrintString("a", Joined);
         ClearScreen();
         PrintString("b", Joined);
       },
       "ab"},
      {"report text and line end",
       [] {
         ReportLineEnd();
         ReportText("Overflow");
         ReportLineEnd();
       },
       "\r\nOverflow\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ConsoleOnScreen screen(MemoryDisplay{}, true);
    c.Print();
    EXPECT_EQ(screen.Machine.Output.Bytes, c.Bytes);
    // The display behind the redirected stream must stay blank; text may not go to both places.
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(screen.Text(row), "") << "row " << row;
  }
}

// Clearing, the key label line, the bell and the cursor's restore are each
// output's own: the display's cells, the display behind a redirected output
// (so that the terminal shows no stale screen), and nothing of a display for
// a dumb terminal, whose bell is a byte of its text.
TEST(ScreenOperations, EachOutputActsOnItsOwnDisplay) {
  const struct {
    const char* Name;
    bool OutputIsConsole, OutputIsDumbTerminal;
    bool ReachesTheDisplay;
    std::string Bytes;
  } cases[] = {
      {"cells", true, false, true, ""},
      {"redirected", false, false, true, ""},
      {"dumb terminal", false, true, false, "\a"},
  };
  const std::string labels = "1       2       3       4       5       6       7       8       9       10";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    MemoryPlatform machine;
    machine.OutputIsConsole = c.OutputIsConsole;
    machine.OutputIsDumbTerminal = c.OutputIsDumbTerminal;
    StartConsole(machine.Get());
    const std::uint8_t marker = 'Z';
    // A mark placed directly in the display tells whether the clearing reached it: the row becomes
    // empty, or still reads as two blanks and "Z".
    machine.Display.PutCells(3, 3, &marker, 1);
    ClearScreen();
    EXPECT_EQ(machine.Display.RowText(3), c.ReachesTheDisplay ? "" : "  Z");
    ToggleKeyLabelLine();
    EXPECT_EQ(machine.Display.RowText(25), c.ReachesTheDisplay ? labels : "");
    SoundBell();
    EXPECT_EQ(machine.Display.Bells, c.ReachesTheDisplay ? 1 : 0);
    RestoreCursor();
    EXPECT_EQ(machine.Display.CursorRestored, c.ReachesTheDisplay);
    EXPECT_EQ(machine.Output.Bytes, c.Bytes);
    // For the dumb terminal this requires the bell byte to be flushed at once; in the other two
    // cases no byte was written, so both counts are 0.
    EXPECT_EQ(machine.Output.Flushed, machine.Output.Bytes.size()) << "each operation shows what it did";
  }
}

// Redirected output is held until the program must wait for input that is
// not there yet, or ends: a program driving it through pipes has every
// prompt before it must answer, and a run from a file to a file writes in
// few large pieces.

// A pipe whose bytes come only once they are waited for; each read notes
// whether all that was written had been released by then.
class PipeInput final : public ByteInput {
 public:
  PipeInput(std::string bytes, const MemoryOutput& output) : Bytes(std::move(bytes)), Output(output) {}
  // Reporting that nothing is waiting makes each read one that might block, which is the condition
  // under which held output must be released.
  bool WaitingAfterBlock() override { return false; }
  int ReadAfterBlock() override {
    // Noted before the byte is handed over, so it records what the other end of the pipe could
    // have seen at the moment of the wait.
    Released.push_back(Output.Flushed == Output.Bytes.size());
    // The cast keeps bytes from 128 up from turning negative where char is signed. Once the text
    // is used up, each further read gives EndOfStream.
    return Next < Bytes.size() ? static_cast<std::uint8_t>(Bytes[Next++]) : EndOfStream;
  }
  std::vector<bool> Released;

 private:
  std::string Bytes;
  std::size_t Next = 0;
  // Held by reference so that each read sees the current counts; the output must outlive this
  // input.
  const MemoryOutput& Output;
};

// A keyboard on which no key waits; each wait notes the same.
class ReleaseNotingKeyboard final : public Keyboard {
 public:
  ReleaseNotingKeyboard(std::string keys, const MemoryOutput& output) : Keys(std::move(keys)), Output(output) {}
  bool KeyWaiting() override { return false; }
  Key TakeKey() override {
    Released.push_back(Output.Flushed == Output.Bytes.size());
    // A lost key stands for the end of the keyboard input once the script has run out.
    return Next < Keys.size() ? Key::Character(static_cast<std::uint8_t>(Keys[Next++])) : Key::LostKey();
  }
  void DiscardKeys() override {}
  std::vector<bool> Released;

 private:
  std::string Keys;
  std::size_t Next = 0;
  const MemoryOutput& Output;
};

// A line, a key wait and another line, then the end of the input.
void DialogToTheEnd() {
  Double first = 0, second = 0;
  InputStatement("A", {first});
  WaitForKey();
  InputStatement("B", {second});
  // With the script "5\rk7\r", A takes the first two bytes, the key wait takes "k" and B takes the
  // last two. This statement then meets the end of the input, which ends the program.
  InputStatement("C", {second});
}

TEST(RedirectedOutput, IsReleasedBeforeEveryWaitForInput) {
  MemoryPlatform machine;
  machine.InputIsConsole = false;
  machine.OutputIsConsole = false;
  PipeInput pipe("5\rk7\r", machine.Output);
  Platform platform = machine.Get();
  // The input is replaced in the Platform before StartConsole receives it; the rest still comes
  // from the memory platform.
  platform.StandardInput = &pipe;
  StartConsole(platform);
  EXPECT_EQ(StatusOfEnd(DialogToTheEnd), 0);
  // Six entries prove that each byte was waited for separately, and a single false would mark a
  // read made while output was still held.
  EXPECT_EQ(pipe.Released, std::vector<bool>(6, true)) << "five bytes and the end, each read once all was out";
  EXPECT_EQ(machine.Output.Flushed, machine.Output.Bytes.size()) << "the report too";

  MemoryPlatform keyboard;
  keyboard.OutputIsConsole = false;
  ReleaseNotingKeyboard keys("5\rk7\r", keyboard.Output);
  platform = keyboard.Get();
  platform.Keys = &keys;
  StartConsole(platform);
  PrintString("Press a key", LineEnd);
  // A poll does not wait, yet finding no key must also release the output: a program that polls in
  // a loop would otherwise never show its prompt.
  EXPECT_EQ(PollKey().Length(), 0);
  EXPECT_EQ(keyboard.Output.Flushed, keyboard.Output.Bytes.size()) << "a poll that finds no key";
  EXPECT_EQ(StatusOfEnd(DialogToTheEnd), 0);
  EXPECT_EQ(keys.Released, std::vector<bool>(6, true));
}

// Each carriage return and each line feed in a text is one line end, 13 10,
// wherever it stands in texts short and long, among bytes that differ from
// 13 or 10 in one bit, and with a line end of the other kind after it; the
// column counts what follows the last line end.
TEST(RedirectedOutput, EveryLineEndInATextIsThirteenTen) {
  MemoryPlatform machine;
  machine.OutputIsConsole = false;
  StartConsole(machine.Get());
  // Apart from "x", these bytes each differ from 13 or 10 in a single bit, the high bit included,
  // so a search that compares several bytes at once and is slightly wrong would take one for a
  // line end.
  const std::string nearly = "x\x0c\x0e\x8d\x8a\x0b\x09\x1d";
  std::string expected;
  for (std::size_t length = 1; length <= 40; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      std::string text;
      // Starting the pattern at a different byte for each position varies the neighbours of the
      // line end.
      for (std::size_t i = 0; i < length; ++i) text += nearly[(i + at) % nearly.size()];
      text[at] = at % 2 == 0 ? '\n' : '\r';
      std::size_t lastEnd = at;
      std::string lines = text.substr(0, at) + "\r\n" + text.substr(at + 1);
      if (at + 2 < length) {
        // The second line end is of the other kind, with one byte between the two. For length 5
        // and position 0, the text is a line feed, a byte, a carriage return and two bytes, and
        // each of the two ends becomes 13 10.
        text[at + 2] = at % 2 == 0 ? '\r' : '\n';
        lastEnd = at + 2;
        lines = text.substr(0, at) + "\r\n" + text.substr(at + 1, 1) + "\r\n" + text.substr(at + 3);
      }
      WriteText(text);
      expected += lines;
      // The stream column counts from 1: in a text of 5 with its last end at index 2, two bytes
      // follow and the column is 3, which is 5 - 2.
      ASSERT_EQ(TheConsole().State.StreamColumn, static_cast<int>(length - lastEnd)) << testing::PrintToString(text);
    }
  }
  // A carriage return directly followed by a line feed is not merged into one end: three
  // characters give three line ends.
  WriteText("\r\n\n");
  expected += "\r\n\r\n\r\n";
  EXPECT_EQ(machine.Output.Bytes, expected);
}

TEST(RedirectedOutput, IsHeldWhileTheInputIsThere) {
  MemoryPlatform machine;
  machine.InputIsConsole = false;
  machine.OutputIsConsole = false;
  machine.Input.Bytes = "5\rk7\r";
  StartConsole(machine.Get());
  Double first = 0, second = 0;
  InputStatement("A", {first});
  WaitForKey();
  InputStatement("B", {second});
  // The typed lines are echoed after their prompts, while the key taken by WaitForKey leaves no
  // trace in the output.
  EXPECT_EQ(machine.Output.Bytes, "A? 5\r\nB? 7\r\n");
  // The input was already there for each read, so nothing had to be released; only the end of the
  // program flushes.
  EXPECT_EQ(machine.Output.Flushed, 0u);
  EXPECT_EQ(StatusOfEnd(EndProgram), 0);
  EXPECT_EQ(machine.Output.Flushed, machine.Output.Bytes.size());
}

// An output whose area holds 100 bytes, with guard bytes after it; what
// leaves the area, and every piece written past it, goes to Sent.
class SmallAreaOutput final : public ByteOutput {
 public:
  static constexpr std::size_t AreaSize = 100;
  // The base class receives the address and the usable size only, so the bytes after the first 100
  // serve as guards that no write may change.
  SmallAreaOutput() : ByteOutput(Area, AreaSize) { std::fill(std::begin(Area), std::end(Area), 0xEE); }
  void Flush() override {
    Sent.append(reinterpret_cast<const char*>(Area), HeldEnd.load());
    HeldEnd.store(0);
  }
  bool GuardsIntact() const {
    return std::all_of(Area + AreaSize, std::end(Area), [](std::uint8_t guard) { return guard == 0xEE; });
  }
  std::string Sent;
  std::vector<std::size_t> Beyond;  // the pieces the area did not take

 private:
  void WriteBeyondArea(const std::uint8_t* bytes, std::size_t count) override {
    Beyond.push_back(count);
    // The held bytes must go out before this piece, or the later bytes would overtake the earlier
    // ones in Sent.
    Flush();
    Sent.append(reinterpret_cast<const char*>(bytes), count);
  }
  std::uint8_t Area[AreaSize + 64];
};

// Every length up to past the short pieces, each from another offset, with
// one byte less room left than it needs, just the room and one more: the
// bytes keep their order and nothing lands past the area.  A piece goes past
// the area only when it is longer than a short piece or than the room left.
TEST(HeldOutput, PiecesInAndBeyondTheAreaKeepTheirOrder) {
  // The source holds each byte value once, so a lost, repeated or swapped byte shows in the final
  // comparison.
  SmallAreaOutput output;
  std::string source;
  for (int i = 0; i < 256; ++i) source += static_cast<char>(i);
  const auto write = [&](std::size_t from, std::size_t count) {
    output.WriteBytes(reinterpret_cast<const std::uint8_t*>(source.data()) + from, count);
  };
  std::string expected;
  for (std::size_t count = 0; count <= 70; ++count) {
    for (std::size_t room = count == 0 ? 0 : count - 1; room <= count + 1; ++room) {
      if (room > SmallAreaOutput::AreaSize) continue;
      output.Flush();
      // Fills the area until exactly `room` bytes are free. Pieces of at most 50 bytes fit and
      // count as short, so the filling itself stays in the area: for a room of 30 it writes 50 and
      // then 20.
      for (std::size_t filled = 0; filled < SmallAreaOutput::AreaSize - room; filled += 50) {
        const std::size_t piece = std::min<std::size_t>(50, SmallAreaOutput::AreaSize - room - filled);
        write(filled, piece);
        expected += source.substr(filled, piece);
      }
      const std::size_t calls = output.Beyond.size();
      // The remainder is below 256 - count, so the piece ends inside the source; for count 70 and
      // room 71 it is 561 % 186 = 3.
      const std::size_t from = (count * 7 + room) % (source.size() - count);
      write(from, count);
      expected += source.substr(from, count);
      // Either condition is enough: 65 bytes go past the area even with room for 66, and 10 bytes
      // do with room for 9, while 10 bytes with room for exactly 10 are still held.
      const bool beyond = count > 64 || count > room;
      ASSERT_EQ(output.Beyond.size(), calls + (beyond ? 1 : 0)) << count << " bytes with room for " << room;
      ASSERT_TRUE(output.GuardsIntact()) << count << " bytes with room for " << room;
    }
  }
  // Whatever the last round left in the area must be sent before the whole sequence can be
  // compared.
  output.Flush();
  EXPECT_EQ(output.Sent, expected);
}

}  // namespace
