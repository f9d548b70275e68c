// Number text: the characters of a number as the print statements show it.
#pragma once

#include <string_view>

#include "console/console.h"

// The characters of a number's text, held in place and returned by value.
// The longest printed item fits: a Double in exponent form (23 characters)
// and the blank that printing appends.  The room after it takes the pieces
// of a fixed size that the text is written in.
struct NumberText {
  static constexpr int Capacity = 24;
  static constexpr int Room = Capacity + 16;
  char Characters[Room];
  int Length = 0;
  std::string_view View() const { return {Characters, static_cast<std::size_t>(Length)}; }
};

// A sign character ("-" or a blank) and the body: up to 7 significant digits
// for a Single and 16 for a Double, fixed form while the value fits that
// precision, else exponent form with "E" (Single) or "D" (Double):
// 100 -> " 100", 0.05 -> " .05", 1E+07 as a Single -> " 1E+07", -0.5 -> "-.5".
NumberText FormatNumber(Single value);
NumberText FormatNumber(Double value);
// A Long in full: -2147483648 -> "-2147483648".
NumberText FormatNumber(Long value);
