// The console's state for one run, in one record that StartConsole builds
// afresh: the platform, the cursor and counters, and the output and the
// input chosen at the start.  Two runs in one process are then like two
// processes.
#pragma once

#include "console/console_input.h"
#include "console/console_output.h"
#include "console/screen_output.h"
#include "platform/platform.h"

struct ConsoleRun {
  explicit ConsoleRun(const Platform& platform);
  ConsoleRun(const ConsoleRun&) = delete;
  ConsoleRun& operator=(const ConsoleRun&) = delete;

  Platform Machine;
  ConsoleState State;
  bool InputCursorShown = false;
  // Standard input and output are both where someone sits: the keyboard,
  // and the display or a dumb terminal.  Only then does the exit pause wait.
  bool Interactive = false;

  CellOutput Cells;
  StreamOutput Stream;
  TeletypeOutput Teletype;
  KeyboardInput Keyboard;
  StreamInput Bytes;
  ConsoleOutput* Output = nullptr;  // one of the three outputs
  ConsoleInput* Input = nullptr;    // one of the two inputs
};

// The run that StartConsole began; there must be one.
ConsoleRun& Run();
inline TextDisplay& Display() { return *Run().Machine.Display; }
