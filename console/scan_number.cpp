// Reading a typed number.
//
// Method.  A decimal number is read into M, its first 18 significant digits
// padded with zeros to 18 digits (later digits are dropped, not rounded), and
// a power of ten P, so that the typed value with its digits after the 18th
// replaced by zeros is M * 10^P.  M < 10^18 < 2^60 is exact in Extended; it is
// scaled by 10^P with the powers-of-ten table, one multiplication for each
// nonzero base-8 digit of |P| (at most three, as |P| <= 346), and the product
// is rounded once more, to Double.
//
// Accuracy.  Each table entry and each of the (at most three) products is
// within half a 64-bit ulp of its exact value, so the Extended product lies
// within 6 * 2^-64 (relative) of M * 10^P: that is under 0.003 of a Double
// ulp.  The Double is therefore the correctly rounded value of the 18-digit
// number except where that value lies within 0.003 ulp of the midpoint
// between two Doubles; there either neighbour may come out.  Typed numbers of
// up to 17 significant digits lose nothing to the 18-digit cut.
//
// Speed.  A number written without blanks, the common form, is read in one
// pass, eight digits at a time where it can be; one with blanks is read
// again by the general rules.  A whole number of up to 15 digits is a Double
// exactly, and the scaling would give it back (see ExactWhole), so it is
// stored without the scaling.  Where |P| <= 63, as in most typed numbers,
// DecimalToDouble gives the bits of the scaling and the rounding to Double
// by a short path: the same products without a branch on the digits of P,
// or, over the software unit, the machine's nearest Double where that is
// proven to be the same.
//
// Hexadecimal and octal forms are read exactly into a 32-bit pattern.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "console/input_statement.h"
#include "console/line_text.h"

namespace {

constexpr int SignificantDigits = 18;
constexpr int LargestExponent = 32767;
// Beyond these powers M * 10^P is zero or far too large for a Double anyway,
// and within them the scaling stays inside the table.
constexpr int LowestPower = -346;
constexpr int HighestPower = 314;
// (2 - 2^-53) * 2^1023: the magnitudes from here on round beyond the largest
// Double.
constexpr Extended TooLargeForDouble = MakeExtended((std::uint64_t{1} << 54) - 1, 970);
// Up to this power M * 10^P < 10^308, and the scaled product, within 6 *
// 2^-64 of it, stays far below TooLargeForDouble.
constexpr int HighestSmallPower = 308 - SignificantDigits;
// Past this, a digit string is outside the Long range whatever its sign.
constexpr std::int64_t WholeCap = std::int64_t{1} << 32;

bool IsDigit(int code) { return code >= '0' && code <= '9'; }

// The digits of a decimal number as they were read.
struct DecimalText {
  bool Negative = false;
  bool Point = false;
  bool ExponentLetter = false;
  std::uint64_t Mantissa = 0;  // the significant digits kept, at most 18
  int Kept = 0;
  int Scale = 0;           // Mantissa * 10^Scale is the mantissa as typed (cut)
  int Exponent = 0;        // signed, its magnitude at most 32767
  std::int64_t Whole = 0;  // the digits before the point, capped at WholeCap
};

void TakeMantissaDigit(DecimalText& text, int digit) {
  if (!text.Point) text.Whole = std::min(text.Whole * 10 + digit, WholeCap);
  if (text.Kept == 0 && digit == 0) {  // a leading zero: only its place counts
    if (text.Point) --text.Scale;
  } else if (text.Kept < SignificantDigits) {
    text.Mantissa = text.Mantissa * 10 + static_cast<std::uint64_t>(digit);
    ++text.Kept;
    if (text.Point) --text.Scale;
  } else if (!text.Point) {  // a dropped digit still moves the point
    ++text.Scale;
  }
}

// Reads sign, mantissa and exponent, skipping every blank; returns the
// position of the first character that does not fit (blanks before it read).
int ReadDecimal(std::string_view line, int position, DecimalText& text) {
  position = SkipBlanks(line, position);
  if (CharAt(line, position) == '+' || CharAt(line, position) == '-') {
    text.Negative = CharAt(line, position) == '-';
    position = SkipBlanks(line, position + 1);
  }
  for (;; position = SkipBlanks(line, position + 1)) {
    int code = CharAt(line, position);
    if (IsDigit(code)) {
      TakeMantissaDigit(text, code - '0');
    } else if (code == '.' && !text.Point) {
      text.Point = true;
    } else {
      break;
    }
  }
  int letter = CharAt(line, position);
  if (letter != 'E' && letter != 'e' && letter != 'D' && letter != 'd') return position;
  text.ExponentLetter = true;
  position = SkipBlanks(line, position + 1);
  bool negativeExponent = false;
  if (CharAt(line, position) == '+' || CharAt(line, position) == '-') {
    negativeExponent = CharAt(line, position) == '-';
    position = SkipBlanks(line, position + 1);
  }
  int exponent = 0;
  for (; IsDigit(CharAt(line, position)); position = SkipBlanks(line, position + 1))
    exponent = std::min(exponent * 10 + (CharAt(line, position) - '0'), LargestExponent);
  text.Exponent = negativeExponent ? -exponent : exponent;
  return position;
}

// Eight digit characters as one number: the bytes less "0" first joined in
// pairs (ten times a digit plus the next, in the low byte of each 16-bit
// lane), then the pairs in fours (in the low half of each 32-bit lane), then
// the two fours.  No lane's sum reaches the next lane.
std::uint64_t EightDigitsValue(std::uint64_t characters) {
  std::uint64_t digits = characters - 0x3030303030303030;
  std::uint64_t pairs = (digits * 10 + (digits >> 8)) & 0x00FF00FF00FF00FF;
  std::uint64_t fours = (pairs * 100 + (pairs >> 16)) & 0x0000FFFF0000FFFF;
  return (fours & 0xFFFF) * 10000 + (fours >> 32);
}

// The eight characters at `at`, the first in the lowest byte, when all are
// digits.
bool EightDigitsAt(const char* at, const char* end, std::uint64_t& characters) {
  if (end - at < 8) return false;
  std::memcpy(&characters, at, sizeof characters);
  if constexpr (std::endian::native == std::endian::big) characters = __builtin_bswap64(characters);
  // Each byte at least "0" (no borrow out of it) and at most "9" (no carry
  // past its top bit when 0x46 is added).
  return (((characters - 0x3030303030303030) | (characters + 0x4646464646464646)) & 0x8080808080808080) == 0;
}

bool IsDigitCharacter(char character) { return static_cast<unsigned char>(character - '0') <= 9; }

// The run of digits from `at` appended to `value`, eight at a time where
// eight are there; returns where the run ends.  Past 19 digits `value` wraps,
// which the caller, who counts the digits, never uses.
[[gnu::always_inline]] inline const char* AppendDigits(const char* at, const char* end, std::uint64_t& value) {
  for (std::uint64_t characters; EightDigitsAt(at, end, characters); at += 8)
    value = value * 100000000 + EightDigitsValue(characters);
  for (; at != end; ++at) {
    const unsigned digit = static_cast<unsigned char>(*at) - static_cast<unsigned>('0');
    if (digit > 9) break;
    value = value * 10 + digit;
  }
  return at;
}

// 10^n for n = 0..18.
constexpr std::array<std::uint64_t, SignificantDigits + 1> WholePowers = [] {
  std::array<std::uint64_t, SignificantDigits + 1> powers{};
  std::uint64_t power = 1;
  for (std::uint64_t& entry : powers) {
    entry = power;
    power *= 10;
  }
  return powers;
}();

// The typed value when it is a whole number of at most 15 digits, which a
// Double holds exactly (10^15 < 2^53); otherwise 0.  Such a value needs no
// scaling: the scaled product lies within 6 * 2^-64 (relative) of it, far
// inside half the gap to the next Double, so it rounds back to it.
constexpr int ExactDigits = 15;

std::uint64_t ExactWhole(std::uint64_t mantissa, int kept, int power) {
  if (power < 0 || kept + power > ExactDigits) return 0;
  return mantissa * WholePowers[power];
}

// The value of `kept` significant digits `mantissa` (at most 18, the last
// nonzero or not) times 10^power.
[[gnu::always_inline]] inline void SetDecimalValue(bool negative, std::uint64_t mantissa, int kept, int power,
                                                   ScannedNumber& number) {
  if (kept == 0) return;  // no nonzero digit: +0
  if (const std::uint64_t whole = ExactWhole(mantissa, kept, power); whole != 0) {
    const Extended exact = MakeExtended(whole, 0);
    number.Value = StoreRounded<Double>(negative ? -exact : exact);
    return;
  }
  const std::uint64_t m = mantissa * WholePowers[SignificantDigits - kept];
  const int p = std::clamp(power - (SignificantDigits - kept), LowestPower, HighestPower);
  Extended product = ScaleByPowerOfTen(MakeExtended(m, 0), p);
  if (p > HighestSmallPower && CompareReal(product, TooLargeForDouble) != Less) {
    number.TooLarge = true;
    return;
  }
  number.Value = StoreRounded<Double>(negative ? -product : product);
}

[[gnu::always_inline]] inline void SetIntegerText(const DecimalText& text, ScannedNumber& number) {
  if (text.Point || text.ExponentLetter) return;
  std::int64_t value = text.Negative ? -text.Whole : text.Whole;
  if (value < INT32_MIN || value > INT32_MAX) return;
  number.IsIntegerText = true;
  number.LongValue = static_cast<Long>(value);
}

int DigitValue(int code, int radix) {
  int value = IsDigit(code)                  ? code - '0'
              : (code >= 'A' && code <= 'F') ? code - 'A' + 10
              : (code >= 'a' && code <= 'f') ? code - 'a' + 10
                                             : -1;
  return value < radix ? value : -1;
}

// `position` is just after the "&".  No blanks inside the form, none read after it.
ScannedNumber ScanRadix(std::string_view line, int position) {
  int radix = 8;
  int code = CharAt(line, position);
  if (code == 'H' || code == 'h') {
    radix = 16;
    ++position;
  } else if (code == 'O' || code == 'o') {
    ++position;
  }
  ScannedNumber number;
  number.Radix = true;
  std::uint64_t pattern = 0;
  for (int digit; (digit = DigitValue(CharAt(line, position), radix)) >= 0; ++position) {
    if (number.TooLarge) continue;  // more than 32 bits: read on, but overflow
    pattern = pattern * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
    if (pattern > UINT32_MAX) number.TooLarge = true;
  }
  number.End = position;
  if (number.TooLarge) return number;
  number.Pattern = static_cast<std::uint32_t>(pattern);
  number.FitsIn16Bits = pattern <= UINT16_MAX;
  // A following "&" asks for the pattern as a 32-bit number.
  bool longSuffix = CharAt(line, position) == '&';
  number.LongValue = number.FitsIn16Bits && !longSuffix ? static_cast<std::int16_t>(number.Pattern)
                                                        : static_cast<Long>(number.Pattern);
  number.Value = StoreRounded<Double>(LongToReal(number.LongValue));
  return number;
}

// A decimal number read by the general rules, blanks and all.
[[gnu::noinline]] ScannedNumber ScanDecimal(std::string_view line, int position) {
  DecimalText text;
  ScannedNumber number;
  number.End = ReadDecimal(line, position, text);
  SetIntegerText(text, number);
  SetDecimalValue(text.Negative, text.Mantissa, text.Kept, text.Scale + text.Exponent, number);
  return number;
}

// SetDecimalValue for the common form, with the same bits: the scaling and
// the rounding by DecimalToDouble where the power is within its reach.
[[gnu::always_inline]] inline void SetCommonValue(bool negative, std::uint64_t mantissa, int kept, int power,
                                                  ScannedNumber& number) {
  if (kept == 0) return;  // no nonzero digit: +0
  if (const std::uint64_t whole = ExactWhole(mantissa, kept, power); whole != 0) {
    number.Value = WholeToDouble(negative, whole);
    return;
  }
  const std::uint64_t whole = mantissa * WholePowers[SignificantDigits - kept];
  const int p = power - (SignificantDigits - kept);
  if (p < -ShortScalePower || p > ShortScalePower) [[unlikely]] {
    SetDecimalValue(negative, mantissa, kept, power, number);
    return;
  }
  number.Value = DecimalToDouble(negative, mantissa, power, whole, p);
}

// The common form read in one pass: an optional sign, digits with at most
// one point, an optional exponent, no blank inside the number or right after
// it, at most 18 significant digits.  It reads the number as ReadDecimal
// would and fills `number`; false, with `number` untouched, where the
// general rules have to read it: a blank may continue the number, and more
// digits are rare.
[[gnu::always_inline]] inline bool ScanCommonDecimal(std::string_view line, int position, ScannedNumber& number) {
  const char* const begin = line.data();
  const char* const end = begin + line.size();
  const char* const start = begin + position;
  const char* at = start;
  bool negative = false;
  if (at != end && (*at == '+' || *at == '-')) negative = *at++ == '-';
  while (at != end && *at == '0') ++at;  // leading zeros: no place of their own
  const char* digits = at;
  std::uint64_t mantissa = 0;
  at = AppendDigits(at, end, mantissa);
  int kept = static_cast<int>(at - digits);
  if (kept > SignificantDigits) return false;
  const std::uint64_t whole = mantissa;  // exact: at most 18 digits
  bool integerText = true;
  int power = 0;
  if (at != end && *at == '.') {
    integerText = false;
    const char* const fraction = ++at;
    if (kept == 0) {
      while (at != end && *at == '0') ++at;  // zeros that only move the point
    }
    digits = at;
    at = AppendDigits(at, end, mantissa);
    kept += static_cast<int>(at - digits);
    if (kept > SignificantDigits) return false;
    power = -static_cast<int>(at - fraction);
  }
  if (at != end && ((*at | 0x20) == 'e' || (*at | 0x20) == 'd')) {
    integerText = false;
    ++at;
    bool negativeExponent = false;
    if (at != end && (*at == '+' || *at == '-')) negativeExponent = *at++ == '-';
    int exponent = 0;
    for (; at != end && IsDigitCharacter(*at); ++at) exponent = std::min(exponent * 10 + (*at - '0'), LargestExponent);
    power += negativeExponent ? -exponent : exponent;
  }
  // A blank may continue the number (or come before it), and "&" first is a
  // hexadecimal or octal form: the general rules read those.
  if (at != end && (*at == ' ' || (*at == '&' && at == start))) return false;
  number.End = static_cast<int>(at - begin);
  // -2^31 .. 2^31 - 1: the magnitude at most 2^31, less one without the sign.
  if (integerText && whole <= (std::uint64_t{1} << 31) - (negative ? 0 : 1)) {
    number.IsIntegerText = true;
    number.LongValue = static_cast<Long>(negative ? 0 - whole : whole);
  }
  SetCommonValue(negative, mantissa, kept, power, number);
  return true;
}

// Every other form, blanks, radix forms and long digit strings, by the
// general rules.
[[gnu::noinline]] ScannedNumber ScanOtherForms(std::string_view line, int position) {
  const int i = SkipBlanks(line, position);
  if (CharAt(line, i) == '&') return ScanRadix(line, i + 1);
  return ScanDecimal(line, i);
}

}  // namespace

// One object returned on both paths, so that it is built in the caller's
// place and not copied there.
ScannedNumber ScanNumber(std::string_view line, int position) {
  ScannedNumber number;
  if (!ScanCommonDecimal(line, position, number)) number = ScanOtherForms(line, position);
  return number;
}
