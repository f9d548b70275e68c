// Screen output's operations for the console's own files: single characters
// and text (the input statement's prompt and messages), the key label line
// and the bell (the line editor), and the end of an output operation (the
// ends of the program).
#pragma once

#include <cstdint>
#include <string_view>

#include "console/console.h"

// Shows the function-key label line on row H, or blanks that row.
void ToggleKeyLabelLine();

// One character: a glyph at the cursor (after a pending wrap), 13 and 10 a
// line end, 7, 9, 11, 12 and 28..31 their control meanings; on redirected
// output one byte, a line end being 13 10.
void WriteChar(std::uint8_t code);
// The characters of `text` as by WriteChar, in one cell write when they fit.
void WriteText(PrintText text);
// The same as WriteChar(13).
void NewLine();
void SoundBell();
// The end of every output operation: the input cursor hidden, what changed
// since the last one shown (the display's cells, a dumb terminal's bytes).
void EndOutput();
