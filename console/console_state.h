// The console's record of the screen: its size, the cursor, the column
// counters and the key label line.  Which output the console writes to is
// chosen once at the start (console_run.h).
#pragma once

struct ConsoleState {
  int Width = 80;   // W
  int Height = 25;  // H; the text area is rows 1..H-1
  int CursorRow = 1;
  int CursorColumn = 1;  // Width + 1: the last column was written, the wrap is pending
  int StreamColumn = 1;  // the column of redirected output
  bool KeyLabelLineShown = false;
};
