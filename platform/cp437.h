// The PC character set (code page 437) as the screen shows it: every code,
// control codes included, has a glyph.
#pragma once

#include <cstdint>
#include <string_view>

// The UTF-8 text of the glyph of `code` (0 and 255 are a blank).
std::string_view GlyphUtf8(std::uint8_t code);

// The code whose glyph is `character`, or -1 when the PC set has none.
// Characters 32..126 map to themselves.
int CodeOfCharacter(char32_t character);
