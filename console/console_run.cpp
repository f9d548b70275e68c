// The console's record for one run, and the choices made at its start.
#include "console/console_run.h"

#include <algorithm>
#include <optional>

namespace {

std::optional<ConsoleRun> TheRun;

// Standard output is the display, a dumb terminal, or a byte stream.
ConsoleOutput& ChosenOutput(ConsoleRun& run, const Platform& platform) {
  if (platform.OutputIsConsole) return run.Screen;
  if (platform.OutputIsDumbTerminal) return run.Teletype;
  return run.Stream;
}

ConsoleInput& ChosenInput(ConsoleRun& run, const Platform& platform) {
  if (platform.InputIsConsole) return run.Keyboard;
  return run.Bytes;
}

}  // namespace

ConsoleRun::ConsoleRun(const Platform& platform)
    : Machine(platform), Output(ChosenOutput(*this, platform)), Input(ChosenInput(*this, platform)) {
  TextDisplay& display = *platform.Display;
  State.Width = std::max(1, display.Width());
  State.Height = std::max(2, display.Height());
  State.CursorRow = std::clamp(display.StartRow(), 1, State.Height - 1);
  State.CursorColumn = std::clamp(display.StartColumn(), 1, State.Width);
  State.Redirected = !platform.OutputIsConsole;
  State.DumbTerminal = State.Redirected && platform.OutputIsDumbTerminal;
  State.Used = true;
  // A dumb terminal is the console too, with no screen of cells: someone at
  // the terminal reads what it shows.
  Interactive = platform.InputIsConsole && (platform.OutputIsConsole || State.DumbTerminal);
}

ConsoleRun& Run() { return *TheRun; }

void BeginRun(const Platform& platform) { TheRun.emplace(platform); }

bool RunBegun() { return TheRun.has_value(); }
