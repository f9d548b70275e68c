// Reading a typed line by position, shared by the field parsing and the
// number scanning.  A position at or past the end reads as -1, so a scan
// stops there without a separate length check.
#pragma once

#include <cstdint>
#include <string_view>

// The code at position `i` of `line`, or -1 past its end.
inline int CharAt(std::string_view line, int i) {
  return i < static_cast<int>(line.size()) ? static_cast<std::uint8_t>(line[static_cast<std::size_t>(i)]) : -1;
}

// The first position from `i` on that is not a space.
inline int SkipBlanks(std::string_view line, int i) {
  while (CharAt(line, i) == ' ') ++i;
  return i;
}
