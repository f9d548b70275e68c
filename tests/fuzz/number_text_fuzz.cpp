// The number text of any Single, Double or Long bit pattern: its length stays
// within the limits (13, 23 and 11 characters), it uses only the characters a
// number text may hold, and reading it back gives a value within half a unit
// of its last printed digit.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "console/console.h"
#include "console/input_statement.h"
#include "console/number_text.h"

namespace {

bool AllowedCharacters(std::string_view text, char exponentLetter) {
  if (text.empty() || (text[0] != ' ' && text[0] != '-')) return false;
  for (char c : text.substr(1))
    if (!((c >= '0' && c <= '9') || c == '.' || c == exponentLetter || c == '+' || c == '-')) return false;
  return true;
}

// Half a unit of the last printed digit of a finite text, as a factor of its
// value: the digits after the point and the exponent say where it stands.
long double HalfUnit(std::string_view text) {
  std::size_t letter = text.find_first_of("ED");
  std::string_view mantissa = text.substr(0, letter);
  int exponent = letter == std::string_view::npos ? 0 : std::stoi(std::string(text.substr(letter + 1)));
  std::size_t point = mantissa.find('.');
  int decimals = point == std::string_view::npos ? 0 : static_cast<int>(mantissa.size() - point - 1);
  return 0.5L * std::pow(10.0L, static_cast<long double>(exponent - decimals));
}

void CheckFloating(long double value, std::string_view text, std::size_t limit, char letter) {
  if (text.size() > limit) __builtin_trap();
  if (!std::isfinite(value)) {
    if (text.find("1.#") == std::string_view::npos) __builtin_trap();
    return;
  }
  if (!AllowedCharacters(text, letter)) __builtin_trap();
  ScannedNumber read = ScanNumber(text, 0);
  // The largest Doubles print as 1.797693134862316D+308, just above the range.
  if (read.TooLarge) {
    if (std::fabs(value) < 1.79e308L) __builtin_trap();
    return;
  }
  if (read.End != static_cast<int>(text.size())) __builtin_trap();
  long double difference = std::fabs(static_cast<long double>(read.Value) - value);
  // The sixteen digits drop a remainder of up to about 0.5002 of their last
  // unit instead of rounding it up, so the text itself may be that far off;
  // the read-back value is rounded to a Double, which adds its half unit, and
  // the scaling by a power of ten in Extended a few units of 2^-64.
  long double allowance = HalfUnit(text) * 1.0005L + std::fabs(value) * (0x1p-53L + 0x1p-60L) + 0x1p-1074L;
  if (difference > allowance) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitNumerics();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 8) return 0;
  std::uint64_t bits;
  std::memcpy(&bits, data, 8);
  Double d = std::bit_cast<Double>(bits);
  Single s = std::bit_cast<Single>(static_cast<std::uint32_t>(bits));
  Long l = static_cast<Long>(static_cast<std::uint32_t>(bits >> 32));

  CheckFloating(d, FormatNumber(d).View(), 23, 'D');
  CheckFloating(s, FormatNumber(s).View(), 13, 'E');
  const NumberText longNumber = FormatNumber(l);
  std::string_view longText = longNumber.View();
  if (longText.size() > 11 || !AllowedCharacters(longText, '\0')) __builtin_trap();
  ScannedNumber readLong = ScanNumber(longText, 0);
  if (!readLong.IsIntegerText || readLong.LongValue != l || readLong.Value != l) __builtin_trap();
  return 0;
}
