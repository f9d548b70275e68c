// Screen output and clearing: the item rule of the print statements, the
// control codes and text of single characters, clearing, the key label line
// and the end of every output operation, over whichever output the console
// started with (console/console_output.h).
//
// The console's own record of the cursor (ConsoleState) is the truth; the
// display's cursor is only placed when it is shown or restored.  Each public
// operation ends with one EndOutput, so one call is one write to a
// terminal and nothing stays unsent on the screen when the call returns.
#include <string_view>

#include "console/console_run.h"
#include "console/screen_output.h"

namespace {

constexpr int ZoneWidth = 14;
constexpr std::uint8_t Blank = ' ';
constexpr std::uint8_t CarriageReturn = 13;

// Each operation takes the run once and hands it on.
void PutLineEnd(ConsoleRun& run) { run.Output.Put(CarriageReturn); }

void MakeRoomFor(ConsoleRun& run, int length) {
  int used = run.Output.Column() - 1;
  if (length <= run.State.Width - used || used == 0) return;
  PutLineEnd(run);
}

// To the next zone start whose whole zone lies within the line, at least one
// blank on; a new line when no such zone is left.
void MoveToNextZone(ConsoleRun& run) {
  int used = run.Output.Column() - 1;
  int step = ZoneWidth - used % ZoneWidth;
  if (step + ZoneWidth <= run.State.Width - used) {
    for (int i = 0; i < step; ++i) run.Output.Put(Blank);
  } else if (used != 0) {
    PutLineEnd(run);
  }
}

void PerformEnd(ConsoleRun& run, PrintEnd end) {
  switch (end) {
    case LineEnd: PutLineEnd(run); break;
    case Joined: break;
    case NextZone: MoveToNextZone(run); break;
  }
}

void EndOutput(ConsoleRun& run) { run.Output.ShowNow(); }

void PutText(ConsoleRun& run, PrintText text) {
  if (text.KnownPlain()) {
    run.Output.PutPlain(text.View());
  } else {
    run.Output.Put(text.View());
  }
}

}  // namespace

void EndOutput() { EndOutput(TheConsole()); }

void PrintString(PrintText text, PrintEnd end) {
  ConsoleRun& run = TheConsole();
  MakeRoomFor(run, static_cast<int>(text.View().size()));
  PutText(run, text);
  PerformEnd(run, end);
  EndOutput(run);
}

void ClearScreen() {
  ConsoleRun& run = TheConsole();
  run.Output.Clear();
  EndOutput(run);
}

void ToggleKeyLabelLine() {
  ConsoleRun& run = TheConsole();
  run.State.KeyLabelLineShown = !run.State.KeyLabelLineShown;
  run.Output.ShowKeyLabelLine(run.State.KeyLabelLineShown);
  EndOutput(run);
}

void WriteChar(std::uint8_t code) {
  ConsoleRun& run = TheConsole();
  run.Output.Put(code);
  EndOutput(run);
}

void WriteText(PrintText text) {
  ConsoleRun& run = TheConsole();
  PutText(run, text);
  EndOutput(run);
}

void NewLine() {
  ConsoleRun& run = TheConsole();
  PutLineEnd(run);
  EndOutput(run);
}

void SoundBell() {
  ConsoleRun& run = TheConsole();
  run.Output.Bell();
  EndOutput(run);
}
