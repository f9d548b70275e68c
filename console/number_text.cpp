// Number text: the digits of a Single, Double or Long, then their layout in
// fixed or exponent form.
//
// Method for Singles and Doubles: |x| is scaled once by a power of ten into a
// fraction f with 0.1 - B/10 <= f < 1 - B, rounded to a 64-bit significand.
// The fraction, with the bias B = 922 * 2^-64 added, is held in fixed point
// and multiplied by ten sixteen times, each product's integer part being the
// next digit.  The bias is just under half a unit of the sixteenth digit, so
// the sixteen digits are |x| rounded to sixteen places, except that a
// remainder of up to about 0.5002 units is dropped rather than rounded up.
// A Single then cuts its digits to seven with the eighth digit rounding.
#include <bit>
#include <cstdint>
#include <string_view>

#include "console/number_text.h"

namespace {

struct NumberFormat {
  int Precision;  // P, the significant digits kept
  char ExponentLetter;
};
constexpr NumberFormat SingleFormat{7, 'E'};
constexpr NumberFormat DoubleFormat{16, 'D'};

// d1..dn, and k with |x| about 0.d1d2..dn * 10^k.  A non-finite value's
// "digits" are the characters of 1#INF, 1#IND or 1#NAN.
struct DigitString {
  char Digit[16];
  int Count;
  int K;
};

constexpr int DigitCount = 16;
constexpr std::uint64_t Bias = 922;                                              // B, in units of 2^-64
constexpr Extended OneMinusBias = MakeExtended((std::uint64_t{0} - Bias), -64);  // (2^64 - B) * 2^-64

// The fraction in fixed point with 67 bits after the point: f >= 1/16, so
// every bit of its 64-bit significand lies within them and f + B is exact.
// (__extension__: the 128-bit integer is a GCC and Clang type.)
__extension__ typedef unsigned __int128 Fixed128;
constexpr int FractionBits = 67;
constexpr Fixed128 FractionMask = (static_cast<Fixed128>(1) << FractionBits) - 1;

// log10(2) * 2^16, rounded down, and a safety margin of 1/64 in log10 units,
// both scaled by 2^48 in the estimate.
constexpr std::int64_t Log10Of2Times65536 = 19728;
constexpr std::int64_t EstimateMargin = std::int64_t{1} << 42;

// k estimated from the binary exponent and the top 32 significand bits,
// never too large and never more than one too small.  log2|x| is bounded
// below by E + (m - 1) for the significand m in [1, 2); the rounded-down
// constant and the margin keep the product below log10|x| for either sign of
// the exponent, and the total shortfall stays well below one.
int EstimateK(Extended magnitude) {
  ExtendedParts parts = Decompose(magnitude);
  auto fractionTop = static_cast<std::int64_t>((parts.Significand << 1) >> 32);
  std::int64_t log2Times2To32 = static_cast<std::int64_t>(parts.Exponent) * (std::int64_t{1} << 32) + fractionTop;
  std::int64_t log10Times2To48 = log2Times2To32 * Log10Of2Times65536 - EstimateMargin;
  return static_cast<int>(log10Times2To48 >> 48) + 1;  // an arithmetic shift: the floor
}

// f = |x| * 10^-k with f < 1 - B and 10 f >= 1 - B.
Extended ScaledFraction(Extended magnitude, int& k) {
  k = EstimateK(magnitude);
  Extended f = ScaleByPowerOfTen(magnitude, -k);
  if (CompareReal(f, OneMinusBias) != Less) {
    f = f * PowerOfTenEntry(1, 0, true);
    ++k;
  }
  return f;
}

void SixteenDigits(Extended f, DigitString& digits) {
  ExtendedParts parts = Decompose(f);
  // f = Significand * 2^(Exponent - 63) with Exponent in -4..-1.
  Fixed128 fraction = static_cast<Fixed128>(parts.Significand) << (parts.Exponent + 4);
  fraction += static_cast<Fixed128>(Bias) << (FractionBits - 64);
  for (int i = 0; i < DigitCount; ++i) {
    fraction *= 10;
    digits.Digit[i] = static_cast<char>('0' + static_cast<int>(fraction >> FractionBits));
    fraction &= FractionMask;
  }
  digits.Count = DigitCount;
}

void NonFiniteDigits(std::uint64_t bits, DigitString& digits) {
  constexpr std::uint64_t FractionField = (std::uint64_t{1} << 52) - 1;
  constexpr std::uint64_t DefaultNotANumber = 0xFFF8000000000000;
  std::string_view text = (bits & FractionField) == 0 ? "1#INF" : bits == DefaultNotANumber ? "1#IND" : "1#NAN";
  for (std::size_t i = 0; i < text.size(); ++i) digits.Digit[i] = text[i];
  digits.Count = static_cast<int>(text.size());
  digits.K = 1;
}

// Seven digits, the eighth rounding the seventh up at 5 or more.
void CutToSeven(DigitString& digits) {
  constexpr int Kept = 7;
  if (digits.Count <= Kept) return;
  bool carry = digits.Digit[Kept] >= '5';
  digits.Count = Kept;
  for (int i = Kept - 1; carry && i >= 0; --i) {
    carry = digits.Digit[i] == '9';
    digits.Digit[i] = carry ? '0' : static_cast<char>(digits.Digit[i] + 1);
  }
  if (carry) {  // 9999999 rounded up
    digits.Digit[0] = '1';
    digits.Count = 1;
    ++digits.K;
  }
}

void DropTrailingZeros(DigitString& digits) {
  while (digits.Count > 1 && digits.Digit[digits.Count - 1] == '0') --digits.Count;
}

class TextWriter {
 public:
  explicit TextWriter(NumberText& text) : Text(text) {}
  void Put(char c) { Text.Characters[Text.Length++] = c; }
  void Put(const char* from, int count) {
    for (int i = 0; i < count; ++i) Put(from[i]);
  }
  void Repeat(char c, int count) {
    for (int i = 0; i < count; ++i) Put(c);
  }

 private:
  NumberText& Text;
};

// S * 10^e in ordinary decimal notation, with p digits before the point.
void FixedForm(const DigitString& digits, int e, TextWriter& out) {
  int p = e + digits.Count;
  if (p <= 0) {
    out.Put('.');
    out.Repeat('0', -p);
    out.Put(digits.Digit, digits.Count);
  } else if (p < digits.Count) {
    out.Put(digits.Digit, p);
    out.Put('.');
    out.Put(digits.Digit + p, digits.Count - p);
  } else {
    out.Put(digits.Digit, digits.Count);
    out.Repeat('0', e);
  }
}

void ExponentForm(const DigitString& digits, int e, char letter, TextWriter& out) {
  out.Put(digits.Digit[0]);
  if (digits.Count > 1) {
    out.Put('.');
    out.Put(digits.Digit + 1, digits.Count - 1);
  }
  int t = e + digits.Count - 1;
  out.Put(letter);
  out.Put(t > 0 ? '+' : '-');
  int magnitude = t < 0 ? -t : t;
  if (magnitude >= 100) out.Put(static_cast<char>('0' + magnitude / 100));
  out.Put(static_cast<char>('0' + magnitude / 10 % 10));
  out.Put(static_cast<char>('0' + magnitude % 10));
}

void LayOut(const DigitString& digits, NumberFormat format, TextWriter& out) {
  int e = digits.K - digits.Count;
  bool fixed = e >= 0 ? e + digits.Count <= format.Precision : -e <= format.Precision;
  if (fixed)
    FixedForm(digits, e, out);
  else
    ExponentForm(digits, e, format.ExponentLetter, out);
}

NumberText FormatReal(Double value, NumberFormat format) {
  NumberText text;
  TextWriter out(text);
  auto bits = std::bit_cast<std::uint64_t>(value);
  bool negative = (bits >> 63) != 0;
  if ((bits << 1) == 0) {  // either zero
    out.Put(' ');
    out.Put('0');
    return text;
  }
  out.Put(negative ? '-' : ' ');
  DigitString digits{};
  constexpr std::uint64_t ExponentField = std::uint64_t{0x7FF} << 52;
  if ((bits & ExponentField) == ExponentField) {
    NonFiniteDigits(bits, digits);
  } else {
    Extended magnitude = negative ? -Extended(value) : Extended(value);
    Extended f = ScaledFraction(magnitude, digits.K);
    SixteenDigits(f, digits);
    if (format.Precision == SingleFormat.Precision) CutToSeven(digits);
  }
  DropTrailingZeros(digits);
  LayOut(digits, format, out);
  return text;
}

// The number text and the blank after it, by the item rule.
void PrintNumber(NumberText text, PrintEnd end) {
  TextWriter(text).Put(' ');
  PrintString(text.View(), end);
}

}  // namespace

NumberText FormatNumber(Single value) { return FormatReal(static_cast<Double>(value), SingleFormat); }

NumberText FormatNumber(Double value) { return FormatReal(value, DoubleFormat); }

NumberText FormatNumber(Long value) {
  NumberText text;
  TextWriter out(text);
  out.Put(value < 0 ? '-' : ' ');
  // The magnitude as unsigned, so -2147483648 is written in full.
  std::uint32_t magnitude = value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  char reversed[10];
  int count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  while (count > 0) out.Put(reversed[--count]);
  return text;
}

void PrintSingle(Single value, PrintEnd end) { PrintNumber(FormatNumber(value), end); }
void PrintDouble(Double value, PrintEnd end) { PrintNumber(FormatNumber(value), end); }
void PrintLong(Long value, PrintEnd end) { PrintNumber(FormatNumber(value), end); }
