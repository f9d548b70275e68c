// The console's record of the screen: its size, the cursor, the column
// counters, and what was chosen at the start.
#pragma once

struct ConsoleState {
  int Width = 80;   // W
  int Height = 25;  // H; the text area is rows 1..H-1
  int CursorRow = 1;
  int CursorColumn = 1;     // Width + 1: the last column was written, the wrap is pending
  int StreamColumn = 1;     // the column of redirected output
  bool Redirected = false;  // standard output is not the console
  // Redirected to a terminal that cannot place its cursor: the stream gets
  // every code as its glyph in UTF-8 and the line editor echoes as it goes.
  bool DumbTerminal = false;
  bool KeyLabelLineShown = false;
  bool Used = false;  // StartConsole has run
};
