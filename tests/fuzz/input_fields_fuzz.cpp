// Any line of up to 255 bytes given to the input statement, for each field
// type: no crash; a rejected line leaves the target as it was; an accepted one
// gives a value of the target's type within its range.  A line of plain
// characters given to a string target is also checked against the field
// rules themselves: which lines are taken, and the text they give.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/program_end.h"
#include "tests/support/memory_platform.h"

namespace {

constexpr Single UntouchedSingle = 12345.0f;
constexpr Double UntouchedDouble = -6789.0;
constexpr Long UntouchedLong = 424242;

// The line as typed: the codes that end or abandon a line (break, line ends,
// Esc) are left out, so the statement reads exactly one line; the other
// editing codes stay and edit it.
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

bool PlainCharacters(std::string_view line) {
  for (char c : line)
    if (static_cast<std::uint8_t>(c) < 32 || c == 127) return false;
  return true;
}

// What one string target should receive from a line of plain characters,
// or nothing when the line is to be rejected: after leading blanks, either a
// quoted text (to the closing quote, or to the end when there is none, with
// only blanks allowed after it), or the text up to the end with trailing
// blanks removed, where a comma would start a second field that has no
// target.
std::optional<std::string> ExpectedString(std::string_view line) {
  const std::size_t start = line.find_first_not_of(' ');
  if (start == std::string_view::npos) return std::string();
  if (line[start] == '"') {
    const std::size_t close = line.find('"', start + 1);
    if (close == std::string_view::npos) return std::string(line.substr(start + 1));
    if (line.find_first_not_of(' ', close + 1) != std::string_view::npos) return std::nullopt;
    return std::string(line.substr(start + 1, close - start - 1));
  }
  if (line.find(',', start) != std::string_view::npos) return std::nullopt;
  std::string_view text = line.substr(start);
  return std::string(text.substr(0, text.find_last_not_of(' ') + 1));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitNumerics();
  return 0;
}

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
  const bool accepted = Accepted(line, text);
  if (accepted) {
    if (text.Length() > String::Capacity) __builtin_trap();
  } else if (!StringEquals(text, "untouched")) {
    __builtin_trap();
  }
  if (PlainCharacters(line)) {
    const std::optional<std::string> expected = ExpectedString(line);
    if (accepted != expected.has_value()) __builtin_trap();
    if (accepted && !StringEquals(text, *expected)) __builtin_trap();
  }
  return 0;
}
