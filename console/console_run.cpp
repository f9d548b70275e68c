// The console's record for one run, and the choices made at its start.
#include "console/console_run.h"

#include <algorithm>
#include <optional>

namespace {

// Standard output is the display, a dumb terminal, or a byte stream.
ConsoleOutput& ChosenOutput(ConsoleRun& run, const Platform& platform) {
  if (platform.OutputIsConsole) return run.ToCells;
  if (platform.OutputIsDumbTerminal) return run.ToTeletype;
  return run.ToStream;
}

ConsoleInput& ChosenInput(ConsoleRun& run, const Platform& platform) {
  if (platform.InputIsConsole) return run.FromKeyboard;
  return run.FromStream;
}

}  // namespace

ConsoleRun::ConsoleRun(const Platform& platform)
    : Machine(platform), Output(ChosenOutput(*this, platform)), Input(ChosenInput(*this, platform)) {
  TextDisplay& display = *platform.Display;
  State.Width = std::max(1, display.Width());
  State.Height = std::max(2, display.Height());
  State.CursorRow = std::clamp(display.StartRow(), 1, State.Height - 1);
  State.CursorColumn = std::clamp(display.StartColumn(), 1, State.Width);
  // A dumb terminal is the console too, with no screen of cells: someone at
  // the terminal reads what it shows.
  Interactive = platform.InputIsConsole && (platform.OutputIsConsole || platform.OutputIsDumbTerminal);
}

void BeginConsoleRun(const Platform& platform) { ConsoleInstance.emplace(platform); }

bool ConsoleRunBegun() { return ConsoleInstance.has_value(); }
