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
// Hexadecimal and octal forms are read exactly into a 32-bit pattern.
#include <algorithm>
#include <cstdint>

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
// Past this, a digit string is outside the Long range whatever its sign.
constexpr std::int64_t WholeCap = std::int64_t{1} << 32;

bool IsDigit(int c) { return c >= '0' && c <= '9'; }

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
int ReadDecimal(std::string_view line, int i, DecimalText& text) {
  i = SkipBlanks(line, i);
  if (CharAt(line, i) == '+' || CharAt(line, i) == '-') {
    text.Negative = CharAt(line, i) == '-';
    i = SkipBlanks(line, i + 1);
  }
  for (;; i = SkipBlanks(line, i + 1)) {
    int c = CharAt(line, i);
    if (IsDigit(c)) {
      TakeMantissaDigit(text, c - '0');
    } else if (c == '.' && !text.Point) {
      text.Point = true;
    } else {
      break;
    }
  }
  int letter = CharAt(line, i);
  if (letter != 'E' && letter != 'e' && letter != 'D' && letter != 'd') return i;
  text.ExponentLetter = true;
  i = SkipBlanks(line, i + 1);
  bool negativeExponent = false;
  if (CharAt(line, i) == '+' || CharAt(line, i) == '-') {
    negativeExponent = CharAt(line, i) == '-';
    i = SkipBlanks(line, i + 1);
  }
  int exponent = 0;
  for (; IsDigit(CharAt(line, i)); i = SkipBlanks(line, i + 1))
    exponent = std::min(exponent * 10 + (CharAt(line, i) - '0'), LargestExponent);
  text.Exponent = negativeExponent ? -exponent : exponent;
  return i;
}

void SetDecimalValue(const DecimalText& text, ScannedNumber& number) {
  if (text.Kept == 0) return;  // no nonzero digit: +0
  std::uint64_t m = text.Mantissa;
  for (int k = text.Kept; k < SignificantDigits; ++k) m *= 10;
  int p = text.Scale - (SignificantDigits - text.Kept) + text.Exponent;
  p = std::clamp(p, LowestPower, HighestPower);
  Extended product = ScaleByPowerOfTen(MakeExtended(m, 0), p);
  if (CompareReal(product, TooLargeForDouble) != Less) {
    number.TooLarge = true;
    return;
  }
  number.Value = StoreRounded<Double>(text.Negative ? -product : product);
}

void SetIntegerText(const DecimalText& text, ScannedNumber& number) {
  if (text.Point || text.ExponentLetter) return;
  std::int64_t value = text.Negative ? -text.Whole : text.Whole;
  if (value < INT32_MIN || value > INT32_MAX) return;
  number.IsIntegerText = true;
  number.LongValue = static_cast<Long>(value);
}

int DigitValue(int c, int radix) {
  int value = IsDigit(c) ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
  return value < radix ? value : -1;
}

// `i` is just after the "&".  No blanks inside the form, none read after it.
ScannedNumber ScanRadix(std::string_view line, int i) {
  int radix = 8;
  int c = CharAt(line, i);
  if (c == 'H' || c == 'h') {
    radix = 16;
    ++i;
  } else if (c == 'O' || c == 'o') {
    ++i;
  }
  ScannedNumber number;
  number.Radix = true;
  std::uint64_t pattern = 0;
  for (int digit; (digit = DigitValue(CharAt(line, i), radix)) >= 0; ++i) {
    if (number.TooLarge) continue;  // more than 32 bits: read on, but overflow
    pattern = pattern * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
    if (pattern > UINT32_MAX) number.TooLarge = true;
  }
  number.End = i;
  if (number.TooLarge) return number;
  number.Pattern = static_cast<std::uint32_t>(pattern);
  number.FitsIn16Bits = pattern <= UINT16_MAX;
  // A following "&" asks for the pattern as a 32-bit number.
  bool longSuffix = CharAt(line, i) == '&';
  number.LongValue = number.FitsIn16Bits && !longSuffix ? static_cast<std::int16_t>(number.Pattern)
                                                        : static_cast<Long>(number.Pattern);
  number.Value = StoreRounded<Double>(LongToReal(number.LongValue));
  return number;
}

}  // namespace

ScannedNumber ScanNumber(std::string_view line, int position) {
  int i = SkipBlanks(line, position);
  if (CharAt(line, i) == '&') return ScanRadix(line, i + 1);
  DecimalText text;
  ScannedNumber number;
  number.End = ReadDecimal(line, i, text);
  SetIntegerText(text, number);
  SetDecimalValue(text, number);
  return number;
}
