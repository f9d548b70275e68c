// Screen output and clearing: the item rule of the print statements, the
// control codes and text of single characters, clearing, the key label line
// and the end of every output operation, over whichever output the console
// started with (console/console_output.h).
//
// The console's own record of the cursor (ConsoleState) is the truth; the
// display's cursor is only placed when it is shown or restored.  Each public
// operation ends with one UpdateDisplay, so one call is one write to a
// terminal and nothing stays unsent on the screen when the call returns.
#include <string_view>

#include "console/console_run.h"
#include "console/screen_output.h"

namespace {

constexpr std::uint8_t Blank = ' ';
constexpr std::uint8_t CarriageReturn = 13;

ConsoleOutput& CurrentOutput() { return TheConsole().Output; }
DisplayCells& CurrentCells() { return TheConsole().Cells; }

void PutLineEnd() { CurrentOutput().Put(CarriageReturn); }

void MakeRoomFor(int length) {
  int used = CurrentOutput().Column() - 1;
  if (length <= Console().Width - used || used == 0) return;
  PutLineEnd();
}

// To the next zone start whose whole zone lies within the line, at least one
// blank on; a new line when no such zone is left.
void MoveToNextZone() {
  int used = CurrentOutput().Column() - 1;
  int step = ZoneWidth - used % ZoneWidth;
  if (step + ZoneWidth <= Console().Width - used) {
    for (int i = 0; i < step; ++i) CurrentOutput().Put(Blank);
  } else if (used != 0) {
    PutLineEnd();
  }
}

void PerformEnd(PrintEnd end) {
  switch (end) {
    case LineEnd: PutLineEnd(); break;
    case Joined: break;
    case NextZone: MoveToNextZone(); break;
  }
}

}  // namespace

const ConsoleState& Console() {
  static const ConsoleState NotStarted;
  return ConsoleRunBegun() ? TheConsole().State : NotStarted;
}

void EndOutput() {
  CurrentCells().HideInputCursorIfShown();
  UpdateDisplay();
}

void UpdateDisplay() { CurrentOutput().ShowNow(); }

void PrintString(std::string_view text, PrintEnd end) {
  MakeRoomFor(static_cast<int>(text.size()));
  CurrentOutput().Put(text);
  PerformEnd(end);
  EndOutput();
}

void ClearScreen() {
  CurrentCells().Clear();
  EndOutput();
}

void ToggleKeyLabelLine() {
  ConsoleState& state = TheConsole().State;
  state.KeyLabelLineShown = !state.KeyLabelLineShown;
  if (state.KeyLabelLineShown)
    CurrentCells().DrawKeyLabelLine();
  else
    CurrentCells().Display.ClearRows(state.Height, state.Height);
  UpdateDisplay();
}

void WriteChar(std::uint8_t code) {
  CurrentOutput().Put(code);
  EndOutput();
}

void WriteText(std::string_view text) {
  CurrentOutput().Put(text);
  EndOutput();
}

void NewLine() {
  PutLineEnd();
  EndOutput();
}

void MakeRoom(int length) {
  MakeRoomFor(length);
  EndOutput();
}

void SoundBell() {
  CurrentOutput().Bell();
  CurrentCells().Display.Bell();
  UpdateDisplay();
}

// The line editor's access to the cells, whatever standard output is.
void MoveCursor(int row, int column) { CurrentCells().MoveCursor(row, column); }
int PutGlyph(std::uint8_t code) { return CurrentCells().GlyphWithin(code, CurrentCells().LastTextRow()); }
void ShowInputCursor(bool insertMode) { CurrentCells().ShowInputCursor(insertMode); }
void HideInputCursor() { CurrentCells().HideInputCursor(); }
