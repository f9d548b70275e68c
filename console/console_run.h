// The console's state for one run, in one record that StartConsole builds
// afresh: the platform, the cursor and counters, and the output and the
// input chosen at the start.  Two runs in one process are then like two
// processes.  The outputs and the inputs are handed what they work on; only
// the console's public operations reach the record.
#pragma once

#include <optional>

#include "console/cell_output.h"
#include "console/console_input.h"
#include "console/console_output.h"
#include "console/console_state.h"
#include "console/keyboard_input.h"
#include "console/stream_input.h"
#include "console/stream_output.h"
#include "console/teletype_output.h"
#include "platform/platform.h"

struct ConsoleRun {
  explicit ConsoleRun(const Platform& platform);
  ConsoleRun(const ConsoleRun&) = delete;
  ConsoleRun& operator=(const ConsoleRun&) = delete;

  Platform Machine;
  ConsoleState State;
  // Standard input and output are both where someone sits: the keyboard,
  // and the display or a dumb terminal.  Only then does the exit pause wait.
  bool Interactive = false;

  DisplayCells Cells{State, *Machine.Display};
  CellOutput ToCells{Cells};
  RedirectedOutput ToStream{State, Cells, *Machine.StandardOutput};
  TeletypeOutput ToTeletype{State, *Machine.StandardOutput};
  ConsoleOutput& Output;  // one of the three outputs
  KeyboardInput FromKeyboard{*Machine.Keys, Output};
  StreamInput FromStream{*Machine.StandardInput, Output};
  ConsoleInput& Input;  // one of the two inputs
};

// The console: the one ConsoleRun of the process, which the console's
// operations (PrintString, InputStatement, PollKey and the others of
// console.h, and the services of program_end.h) work on.  The shell and the
// screens call those operations without a console to pass, as the program's
// logic is written; below them, every output and input is handed its part of
// the record when the record is built, and nothing else reaches it.
//
// A new run in place of the last one (StartConsole).
void BeginConsoleRun(const Platform& platform);
bool ConsoleRunBegun();
// The run that StartConsole began; there must be one.  Inline, since every
// print operation reaches it.
inline std::optional<ConsoleRun> ConsoleInstance;  // empty until BeginConsoleRun
inline ConsoleRun& TheConsole() { return *ConsoleInstance; }
