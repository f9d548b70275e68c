// Any line of up to 255 bytes given to the input statement, for each field
// type: no crash; a rejected line leaves the target as it was; an accepted one
// gives a value of the target's type within its range.
#include <cmath>
#include <cstdint>
#include <string>

#include "console/console.h"
#include "platform/memory_platform.h"

namespace {

constexpr Single UntouchedSingle = 12345.0f;
constexpr Double UntouchedDouble = -6789.0;
constexpr Long UntouchedLong = 424242;

// The line as typed: editing codes (break, line ends, erase, delete) are left
// out so that the statement sees exactly these characters.
std::string TypedLine(const std::uint8_t* data, std::size_t size) {
  std::string line;
  for (std::size_t i = 0; i < size && line.size() < 255; ++i) {
    std::uint8_t c = data[i];
    if (c == 3 || c == 8 || c == 9 || c == 10 || c == 13 || c == 27 || c == 0) continue;
    line.push_back(static_cast<char>(c));
  }
  return line;
}

// Runs one statement; true when the line was accepted (a rejected line asks
// again, finds the end of the input and ends the program).
bool Accepted(const std::string& line, InputTarget target) {
  MemoryPlatform machine;
  machine.InputIsConsole = false;
  machine.OutputIsConsole = false;
  machine.Input.Bytes = line + "\r";
  StartConsole(machine.Get());
  try {
    InputStatement("", {target});
    return true;
  } catch (const ProcessEnded&) {
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string line = TypedLine(data, size);

  Single single = UntouchedSingle;
  if (Accepted(line, single)) {
    if (!std::isfinite(single)) __builtin_trap();
  } else if (single != UntouchedSingle) {
    __builtin_trap();
  }

  Double dbl = UntouchedDouble;
  if (Accepted(line, dbl)) {
    if (!std::isfinite(dbl)) __builtin_trap();
  } else if (dbl != UntouchedDouble) {
    __builtin_trap();
  }

  Long lng = UntouchedLong;
  if (!Accepted(line, lng) && lng != UntouchedLong) __builtin_trap();

  String text("untouched");
  if (Accepted(line, text)) {
    if (text.Length() > String::Capacity) __builtin_trap();
  } else if (!StringEquals(text, "untouched")) {
    __builtin_trap();
  }
  return 0;
}
