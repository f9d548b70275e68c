// Number text: the digits of a Single, Double or Long, then their layout in
// fixed or exponent form.
//
// Method for Singles and Doubles: |x| is scaled once by a power of ten into a
// fraction f with 0.1 - B/10 <= f < 1 - B, rounded to a 64-bit significand.
// The fraction, with the bias B = 922 * 2^-64 added, is held in fixed point;
// its first sixteen decimal digits, truncated, are the integer part of
// (f + B) * 10^16, taken with one wide multiplication.  They are the digits
// that multiplying the fraction by ten sixteen times would give, each
// product's integer part the next digit: both are the same truncated
// expansion.  The bias is just under half a unit of the sixteenth digit, so
// the sixteen digits are |x| rounded to sixteen places, except that a
// remainder of up to about 0.5002 units is dropped rather than rounded up.
// A Single needs only the first eight of them, (f + B) * 10^8, and rounds
// the eighth into the seventh.
//
// The sixteen digit characters are made all at once in two 64-bit words,
// and the layout writes them in pieces of a fixed sixteen bytes, of which
// the text's length then says how much counts.
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "console/number_text.h"

namespace {

struct NumberFormat {
  int Precision;  // P, the significant digits kept
  char ExponentLetter;
};
constexpr NumberFormat SingleFormat{7, 'E'};
constexpr NumberFormat DoubleFormat{16, 'D'};

// The fraction in fixed point with 67 bits after the point: f >= 1/16, so
// every bit of its 64-bit significand lies within them and f + B is exact.
// The sixteen characters of the digits are held in one such number too, the
// first in the lowest byte.  (__extension__: the 128-bit integer is a GCC
// and Clang type.)
__extension__ typedef unsigned __int128 Bits128;
constexpr int FractionBits = 67;

// d1..dn as characters, and k with |x| about 0.d1d2..dn * 10^k; the bytes
// after the n counted are "0".  A non-finite value's "digits" are the
// characters of 1#INF, 1#IND or 1#NAN.
struct DigitString {
  Bits128 Characters;
  int Count;
  int K;
};

constexpr std::uint64_t Bias = 922;                                              // B, in units of 2^-64
constexpr Extended OneMinusBias = MakeExtended((std::uint64_t{0} - Bias), -64);  // (2^64 - B) * 2^-64

constexpr std::uint64_t TenToThe8 = 100000000;
constexpr std::uint64_t TenToThe16 = 10000000000000000;
constexpr std::uint64_t Zeros = 0x3030303030303030;  // eight "0"
constexpr Bits128 ZeroPiece = static_cast<Bits128>(Zeros) << 64 | Zeros;

// log10(2) * 2^16, rounded down, and a safety margin of 1/64 in log10 units,
// both scaled by 2^48 in the estimate.
constexpr std::int64_t Log10Of2Times65536 = 19728;
constexpr std::int64_t EstimateMargin = std::int64_t{1} << 42;

// What the estimate of k reads: the exponent of |x| as an Extended value and
// the 32 significand bits after its integer bit.  For a normal Double they
// are its own fields, which the widening only moves; a subnormal one is
// normalised by the widening, so they are taken from the widened value.
struct Magnitude {
  int Exponent;
  std::uint64_t FractionTop;
};

Magnitude MagnitudeOf(Double magnitude) {
  constexpr int DoubleBias = 1023;
  const auto bits = std::bit_cast<std::uint64_t>(magnitude);
  const int field = static_cast<int>(bits >> 52);
  if (field != 0) return {field - DoubleBias, (bits << 12) >> 32};
  ExtendedParts parts = Decompose(Extended(magnitude));
  return {parts.Exponent, (parts.Significand << 1) >> 32};
}

// k estimated from the binary exponent and the top 32 significand bits,
// never too large and never more than one too small.  log2|x| is bounded
// below by E + (m - 1) for the significand m in [1, 2); the rounded-down
// constant and the margin keep the product below log10|x| for either sign of
// the exponent, and the total shortfall stays well below one.
int EstimateK(Magnitude magnitude) {
  std::int64_t log2Times2To32 = static_cast<std::int64_t>(magnitude.Exponent) * (std::int64_t{1} << 32) +
                                static_cast<std::int64_t>(magnitude.FractionTop);
  std::int64_t log10Times2To48 = log2Times2To32 * Log10Of2Times65536 - EstimateMargin;
  return static_cast<int>(log10Times2To48 >> 48) + 1;  // an arithmetic shift: the floor
}

// f = |x| * 10^-k with f < 1 - B and 10 f >= 1 - B, k entering as the
// estimate.
Extended ScaledFraction(Extended magnitude, int& k) {
  Extended f = ScaleByPowerOfTen(magnitude, -k);
  if (CompareReal(f, OneMinusBias) != Less) {
    f = f * PowerOfTenEntry(1, 0, true);
    ++k;
  }
  return f;
}

// f + B in fixed point.
Bits128 BiasedFraction(Extended f) {
  ExtendedParts parts = Decompose(f);
  // f = Significand * 2^(Exponent - 63) with Exponent in -4..-1.
  Bits128 fraction = static_cast<Bits128>(parts.Significand) << (parts.Exponent + 4);
  return fraction + (static_cast<Bits128>(Bias) << (FractionBits - 64));
}

// The first `power` digits of f + B < 1 as one number: below 10^16 (10^8),
// and at least 10^15 (10^7), since f + B >= 0.1.
std::uint64_t LeadingDigits(Bits128 fraction, std::uint64_t power) {
  return static_cast<std::uint64_t>((fraction * power) >> FractionBits);
}

// Seven digits from the first eight, the eighth rounding the seventh up at 5
// or more; 9999999 rounded up becomes 1000000 with k one higher, so that the
// digit string is the one digit 1.
std::uint64_t SevenOfEight(std::uint64_t eight, int& k) {
  std::uint64_t seven = eight / 10 + (eight % 10 >= 5 ? 1 : 0);
  if (seven == TenToThe8 / 10) {
    ++k;
    return TenToThe8 / 100;
  }
  return seven;
}

// The eight digit characters of `value` < 10^8, the first in the lowest
// byte, all at once: `value` split into two halves of four digits in 32-bit
// lanes, each half into two pairs in 16-bit lanes, each pair into two digits
// in bytes.  The quotients are products with 10486 / 2^20 (the quotient by
// 100 below 10^4) and with 103 / 2^10 (the quotient by 10 below 100), and no
// lane's product reaches the next lane.
std::uint64_t EightDigits(std::uint64_t value) {
  std::uint64_t fours = value / 10000 | (value % 10000) << 32;
  std::uint64_t hundreds = (fours * 10486) >> 20 & 0x0000007F0000007F;
  std::uint64_t pairs = hundreds | (fours - hundreds * 100) << 16;
  std::uint64_t tens = (pairs * 103) >> 10 & 0x000F000F000F000F;
  return (tens | (pairs - tens * 10) << 8) + Zeros;
}

// The digits counted: those up to the last that is not "0".
int CountOf(Bits128 characters) {
  const Bits128 others = characters ^ ZeroPiece;  // a byte not 0 for each digit not "0"
  const auto high = static_cast<std::uint64_t>(others >> 64), low = static_cast<std::uint64_t>(others);
  return high != 0 ? 16 - std::countl_zero(high) / 8 : 8 - std::countl_zero(low) / 8;
}

// A Double's sixteen digits, `value` from 10^15 to 10^16 - 1.
void SixteenDigits(std::uint64_t value, DigitString& digits) {
  digits.Characters = static_cast<Bits128>(EightDigits(value % TenToThe8)) << 64 | EightDigits(value / TenToThe8);
  digits.Count = CountOf(digits.Characters);
}

// A Single's seven digits, `value` from 10^6 to 10^7 - 1.
void SevenDigits(std::uint64_t value, DigitString& digits) {
  digits.Characters = static_cast<Bits128>(Zeros) << 64 | EightDigits(value * 10);
  digits.Count = CountOf(digits.Characters);
}

void NonFiniteDigits(std::uint64_t bits, DigitString& digits) {
  constexpr std::uint64_t FractionField = (std::uint64_t{1} << 52) - 1;
  constexpr std::uint64_t DefaultNotANumber = 0xFFF8000000000000;
  std::string_view text = (bits & FractionField) == 0 ? "1#INF" : bits == DefaultNotANumber ? "1#IND" : "1#NAN";
  Bits128 characters = ZeroPiece;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int shift = 8 * static_cast<int>(i);
    characters &= ~(static_cast<Bits128>(0xFF) << shift);
    characters |= static_cast<Bits128>(static_cast<unsigned char>(text[i])) << shift;
  }
  digits.Characters = characters;
  digits.Count = static_cast<int>(text.size());
  digits.K = 1;
}

// The body is written in pieces of a fixed sixteen bytes, the first
// character first in memory whatever the byte order; the returned length
// says how much counts.  Every piece stays within the text's room: a body is
// at most 22 characters, and no piece starts after its 17th.

std::uint64_t LittleEndian(std::uint64_t bits) {
  return std::endian::native == std::endian::little ? bits : __builtin_bswap64(bits);
}

void PutPiece(char* to, Bits128 piece) {
  std::uint64_t first = LittleEndian(static_cast<std::uint64_t>(piece));
  std::uint64_t second = LittleEndian(static_cast<std::uint64_t>(piece >> 64));
  std::memcpy(to, &first, sizeof first);
  std::memcpy(to + 8, &second, sizeof second);
}

// S * 10^e in ordinary decimal notation, with p digits before the point.
int FixedForm(const DigitString& digits, int e, char* out) {
  const int n = digits.Count;
  const int p = e + n;
  if (p <= 0) {  // ".", -p zeros, S
    out[0] = '.';
    PutPiece(out + 1, ZeroPiece);
    PutPiece(out + 1 - p, digits.Characters);
    return 1 - p + n;
  }
  PutPiece(out, digits.Characters);
  if (p < n) {  // p digits, ".", the rest
    out[p] = '.';
    PutPiece(out + p + 1, digits.Characters >> 8 * p);
    return n + 1;
  }
  PutPiece(out + n, ZeroPiece);  // S and e zeros
  return p;
}

int ExponentForm(const DigitString& digits, int e, char letter, char* out) {
  const int n = digits.Count;
  out[0] = static_cast<char>(digits.Characters);
  int length = 1;
  if (n > 1) {
    out[1] = '.';
    PutPiece(out + 2, digits.Characters >> 8);
    length = n + 1;
  }
  const int t = e + n - 1;
  out[length++] = letter;
  out[length++] = t > 0 ? '+' : '-';
  const int magnitude = t < 0 ? -t : t;
  if (magnitude >= 100) out[length++] = static_cast<char>('0' + magnitude / 100);
  out[length++] = static_cast<char>('0' + magnitude / 10 % 10);
  out[length++] = static_cast<char>('0' + magnitude % 10);
  return length;
}

int LayOut(const DigitString& digits, NumberFormat format, char* out) {
  int e = digits.K - digits.Count;
  bool fixed = e >= 0 ? e + digits.Count <= format.Precision : -e <= format.Precision;
  return fixed ? FixedForm(digits, e, out) : ExponentForm(digits, e, format.ExponentLetter, out);
}

NumberText FormatReal(Double value, NumberFormat format) {
  NumberText text;
  auto bits = std::bit_cast<std::uint64_t>(value);
  if ((bits << 1) == 0) {  // either zero
    text.Characters[0] = ' ';
    text.Characters[1] = '0';
    text.Length = 2;
    return text;
  }
  DigitString digits;
  constexpr std::uint64_t SignBit = std::uint64_t{1} << 63;
  constexpr std::uint64_t ExponentField = std::uint64_t{0x7FF} << 52;
  if ((bits & ExponentField) == ExponentField) {
    NonFiniteDigits(bits, digits);
  } else {
    const auto magnitude = std::bit_cast<Double>(bits & ~SignBit);
    digits.K = EstimateK(MagnitudeOf(magnitude));
    Bits128 fraction = BiasedFraction(ScaledFraction(Extended(magnitude), digits.K));
    if (format.Precision == SingleFormat.Precision)
      SevenDigits(SevenOfEight(LeadingDigits(fraction, TenToThe8), digits.K), digits);
    else
      SixteenDigits(LeadingDigits(fraction, TenToThe16), digits);
  }
  text.Characters[0] = (bits & SignBit) != 0 ? '-' : ' ';
  text.Length = 1 + LayOut(digits, format, text.Characters + 1);
  return text;
}

class TextWriter {
 public:
  explicit TextWriter(NumberText& text) : Text(text) {}
  void Put(char character) { Text.Characters[Text.Length++] = character; }

 private:
  NumberText& Text;
};

// The number text and the blank after it, by the item rule.
void PrintNumber(NumberText text, PrintEnd end) {
  TextWriter(text).Put(' ');
  PrintString(PrintText::WithoutControlCodes(text.View()), end);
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
