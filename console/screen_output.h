// Screen output's operations for the console's own files and its tests: the
// console's record of the cursor and counters, single characters and text,
// the key label line, and the line editor's access to the display's cells.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/console.h"
#include "console/console_state.h"

inline constexpr int ZoneWidth = 14;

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
// update the display: the editor calls EndOutput once a change is drawn.
void MoveCursor(int row, int column);
// At the cursor, wrapping and scrolling as a printed glyph does; returns how
// many rows the text area scrolled for it (0 or 1).
int PutGlyph(std::uint8_t code);
void SoundBell();
void ShowInputCursor(bool insertMode);
void HideInputCursor();
// The end of every output operation: the input cursor hidden, what changed
// since the last one shown (the display's cells, a dumb terminal's bytes).
void EndOutput();
