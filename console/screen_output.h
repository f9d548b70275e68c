// Screen output's operations for the console's own files and its tests: the
// console's record of the cursor and counters, single characters and text,
// the key label line, and the line editor's access to the display's cells.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/console.h"

inline constexpr int ZoneWidth = 14;

struct ConsoleState {
  int Width = 80;   // W
  int Height = 25;  // H; the text area is rows 1..H-1
  int CursorRow = 1;
  int CursorColumn = 1;  // Width + 1: the last column was written, the wrap is pending
  int StreamColumn = 1;  // the column of redirected output
  bool Redirected = false;  // standard output is not the console
  // Redirected to a terminal that cannot place its cursor: the stream gets
  // every code as its glyph in UTF-8 and the line editor echoes as it goes.
  bool DumbTerminal = false;
  bool KeyLabelLineShown = false;
  bool Used = false;  // StartConsole has run
};

// The console's record of the cursor, the column counters and the size.
const ConsoleState& Console();

// Shows the function-key label line on row H, or blanks that row.
void ToggleKeyLabelLine();

// One character: a glyph at the cursor (after a pending wrap), 13 and 10 a
// line end, 7, 9, 11, 12 and 28..31 their control meanings; on redirected
// output one byte, a line end being 13 10.
void WriteChar(std::uint8_t code);
// The characters of `text` as by WriteChar, in one cell write when they fit.
void WriteText(std::string_view text);
// The same as WriteChar(13).
void NewLine();
// A new line when an item of `length` would not fit in the rest of the line.
void MakeRoom(int length);

// The line editor's access to the cursor and the cells (it shows every code
// as its glyph, with no control meaning).  MoveCursor and PutGlyph do not
// update the display: the editor calls UpdateDisplay once a change is drawn.
void MoveCursor(int row, int column);
// At the cursor, wrapping and scrolling like WriteChar's rule 1; returns how
// many rows the text area scrolled for it (0 or 1).
int PutGlyph(std::uint8_t code);
void SoundBell();
void ShowInputCursor(bool insertMode);
void HideInputCursor();
// Sends what changed since the last update: the display's cells, and a dumb
// terminal's bytes.
void UpdateDisplay();
// The end of every output operation: the input cursor hidden, the display
// updated.
void EndOutput();
