// The console's record for one run, and the choices made at its start.
#include "console/console_run.h"

#include <algorithm>
#include <optional>

#include "console/program_end.h"

namespace {

std::optional<ConsoleRun> TheRun;

}  // namespace

ConsoleRun::ConsoleRun(const Platform& platform) : Machine(platform) {
  TextDisplay& display = *platform.Display;
  State.Width = std::max(1, display.Width());
  State.Height = std::max(2, display.Height());
  State.CursorRow = std::clamp(display.StartRow(), 1, State.Height - 1);
  State.CursorColumn = std::clamp(display.StartColumn(), 1, State.Width);
  State.Redirected = !platform.OutputIsConsole;
  State.DumbTerminal = State.Redirected && platform.OutputIsDumbTerminal;
  State.Used = true;
  Output = !State.Redirected ? static_cast<ConsoleOutput*>(&Cells)
           : State.DumbTerminal ? static_cast<ConsoleOutput*>(&Teletype)
                                : static_cast<ConsoleOutput*>(&Stream);
  Input = platform.InputIsConsole ? static_cast<ConsoleInput*>(&Keyboard) : static_cast<ConsoleInput*>(&Bytes);
  // A dumb terminal is the console too, with no screen of cells: someone at
  // the terminal reads what it shows.
  Interactive = platform.InputIsConsole && (platform.OutputIsConsole || State.DumbTerminal);
}

ConsoleRun& Run() { return *TheRun; }

void StartConsole(const Platform& platform) {
  TheRun.emplace(platform);
  Display().HideCursor();
  UpdateDisplay();
}

bool ConsoleStarted() { return TheRun.has_value(); }

const ConsoleState& Console() {
  static const ConsoleState NotStarted;
  return TheRun ? TheRun->State : NotStarted;
}
