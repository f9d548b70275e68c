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
#include "console/program_end.h"
#include "console/screen_output.h"

namespace {

constexpr std::uint8_t Blank = ' ';
constexpr std::uint8_t CarriageReturn = 13;

ConsoleOutput& Output() { return *Run().Output; }

void PutLineEnd() { Output().Put(CarriageReturn); }

void MakeRoomFor(int length) {
  int used = Output().Column() - 1;
  if (length <= Console().Width - used || used == 0) return;
  PutLineEnd();
}

// To the next zone start whose whole zone lies within the line, at least one
// blank on; a new line when no such zone is left.
void MoveToNextZone() {
  int used = Output().Column() - 1;
  int step = ZoneWidth - used % ZoneWidth;
  if (step + ZoneWidth <= Console().Width - used) {
    for (int i = 0; i < step; ++i) Output().Put(Blank);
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

// Output leaves the display's cursor hidden; only line input shows it.
void EndOutput() {
  ConsoleRun& run = Run();
  if (run.InputCursorShown) {
    Display().HideCursor();
    run.InputCursorShown = false;
  }
  UpdateDisplay();
}

void UpdateDisplay() {
  Output().Update();
  Display().Flush();
}

void PrintString(std::string_view text, PrintEnd end) {
  MakeRoomFor(static_cast<int>(text.size()));
  Output().Put(text);
  PerformEnd(end);
  EndOutput();
}

void ClearScreen() {
  ClearCells();
  EndOutput();
}

void ToggleKeyLabelLine() {
  ConsoleState& state = Run().State;
  state.KeyLabelLineShown = !state.KeyLabelLineShown;
  if (state.KeyLabelLineShown)
    DrawKeyLabelLine();
  else
    Display().ClearRows(state.Height, state.Height);
  UpdateDisplay();
}

void WriteChar(std::uint8_t code) {
  Output().Put(code);
  EndOutput();
}

void WriteText(std::string_view text) {
  Output().Put(text);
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
  Output().Bell();
  Display().Bell();
  UpdateDisplay();
}

void RestoreCursor() {
  PlaceDisplayCursor();
  Display().RestoreCursor();
  Run().InputCursorShown = false;
  UpdateDisplay();
}

void TeletypeText(std::string_view text) {
  Output().TeletypeText(text);
  EndOutput();
}

void TeletypeLineEnd() {
  Output().TeletypeLineEnd();
  EndOutput();
}

void ReleaseHeldOutput() { Output().Release(); }
