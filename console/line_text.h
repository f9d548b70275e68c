// Reading a typed line by position, shared by the field parsing and the
// number scanning.  A position at or past the end reads as -1, so a scan
// stops there without a separate length check.
#pragma once

#include <cstdint>
#include <string_view>

// The code at `position` in `line`, or -1 past its end.
inline int CharAt(std::string_view line, int position) {
  return position < static_cast<int>(line.size()) ? static_cast<std::uint8_t>(line[static_cast<std::size_t>(position)])
                                                  : -1;
}

// The first position from `position` on that is not a space.
inline int SkipBlanks(std::string_view line, int position) {
  while (CharAt(line, position) == ' ') ++position;
  return position;
}
