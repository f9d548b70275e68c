// The message texts of the run-time errors.
#include "numeric/run_time_error.h"

#include <array>

namespace {

// Indexed by error number.  A number without a text of its own is reported
// with the text of 255.
constexpr std::array<std::string_view, 256> MessageTable = [] {
  std::array<std::string_view, 256> table{};
  table[IllegalFunctionCall] = "Illegal function call";
  table[OverflowError] = "Overflow";
  table[DivisionByZero] = "Division by zero";
  table[TypeMismatch] = "Type mismatch";
  table[InputPastEndOfFile] = "Input past end of file";
  table[UnprintableError] = "Unprintable error";
  return table;
}();

}  // namespace

std::string_view MessageText(ErrorNumber number) {
  if (number < 0 || number >= static_cast<int>(MessageTable.size()) || MessageTable[number].empty())
    return MessageTable[UnprintableError];
  return MessageTable[number];
}
