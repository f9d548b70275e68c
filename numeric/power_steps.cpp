// PowerOf's logarithm and exponential steps (numeric/power_steps.h).
//
// Values are carried in 128-bit significands: a Wide value with a binary
// exponent (products truncated, so each product has a relative error below
// 2^-126), or fixed point with 127 or 128 fraction bits where a sum needs it.
//
// log2 x, x = v * 2^k with v in [0.75, 1.5): a table cell by v in 256ths
// gives c near 1/v with few bits, so r = v * c - 1 is exact and |r| < 2^-8.58;
// log2 v = log2(1 + r) - log2 c, with log2(1 + r) / r =
// sum (-r)^j / ((j + 1) ln 2) to 16 terms and -log2 c from the table.  Next
// to 1 (k = 0 and c = 1) the result keeps its relative precision as the
// product r * quotient;
// elsewhere its magnitude is at least 2^-8.5 and the fixed-point sums lose at
// most 2^-116 of it.  t = y * log2 x is then one product, rounded once.
//
// 2^f - 1, f in [0, 1/2]: f = i/256 + g with 0 <= g < 1/256 by the top bits;
// 2^g - 1 = expm1(g ln 2), with expm1(u) / u = sum u^j / (j + 1)! to 12
// terms; 2^f - 1 = a + (1 + a) * (2^g - 1) with a = 2^(i/256) - 1 from the
// table.  For f < 1/256 (i = 0) the result keeps its relative precision.
//
// The exact logarithm and exponential are irrational except where x is a
// power of two or f = 0, so every other result is rounded as inexact: its
// dropped bits are never all zero.
#include "numeric/power_steps.h"

#include <array>
#include <bit>
#include <cstdint>

#include "numeric/bits128.h"
#include "numeric/power_tables.h"

namespace power_steps {
namespace {

using namespace bits128;

constexpr int LargestExponent = 16383;
constexpr int SmallestNormalExponent = -16382;
constexpr int SpecialExponent = 16384;  // the infinities and NaNs
constexpr std::uint64_t IntegerBit = std::uint64_t{1} << 63;

// (-1)^Negative * Significand * 2^(Exponent - 127), the Significand's top
// bit set; or zero, with a Significand of 0.
struct Wide {
  Bits128 Significand;
  int Exponent;  // of the top bit
  bool Negative;
};

// m * 2^-fractionBits, m other than 0.
Wide FromFixed(Bits128 m, int fractionBits, bool negative) {
  int shift = LeadingZeros(m);
  return {m << shift, 127 - shift - fractionBits, negative};
}

// |w| * 2^fractionBits, rounded down; |w| below 2^(127 - fractionBits).
Bits128 ToFixed(Wide w, int fractionBits) {
  int shift = 127 - fractionBits - w.Exponent;
  return shift >= 128 ? 0 : w.Significand >> shift;
}

Wide Times(Wide a, Wide b) {
  Bits128 p = HighProduct(a.Significand, b.Significand);
  int exponent = a.Exponent + b.Exponent + 1;
  if ((p >> 127) == 0) {
    p <<= 1;
    --exponent;
  }
  return {p, exponent, a.Negative != b.Negative};
}

// 1.127 fixed point times a value below 2^-8 in the same format.
Bits128 FixedTimes(Bits128 small, Bits128 x) { return HighProduct(small << 1, x); }

constexpr ExtendedParts Infinity(bool negative) { return {negative, SpecialExponent, IntegerBit}; }
constexpr ExtendedParts Zero(bool negative) { return {negative, SmallestNormalExponent, 0}; }
constexpr ExtendedParts DefaultNaN = {true, SpecialExponent, IntegerBit | IntegerBit >> 1};

// w rounded once to the 64-bit significand; `inexact` when the exact value
// has nonzero bits below w's.  A subnormal below the normal range, an
// infinity beyond it.
ExtendedParts Rounded(Wide w, bool inexact) {
  if (w.Significand == 0) return Zero(w.Negative);
  Bits128 m = w.Significand;
  int exponent = w.Exponent;
  if (exponent < SmallestNormalExponent) {  // to the subnormal position
    m = ShiftRightSticky(m, SmallestNormalExponent - exponent);
    exponent = SmallestNormalExponent;
  }
  std::uint64_t kept = RoundedHigh(inexact ? m | 1 : m);
  if (kept == 0 && (m >> 127) != 0) {  // carried out of the top bit
    kept = IntegerBit;
    ++exponent;
  }
  if (exponent > LargestExponent) return Infinity(w.Negative);
  return {w.Negative, exponent, kept};
}

// A finite nonzero value's significand with its integer bit set, and that
// bit's exponent (below the normal range for a subnormal).
struct Normal {
  std::uint64_t Significand;
  int Exponent;
};
Normal Normalized(ExtendedParts x) {
  int shift = std::countl_zero(x.Significand);
  return {x.Significand << shift, x.Exponent - shift};
}

constexpr Wide Ln2 = {Joined(0xB17217F7D1CF79AB, 0xC9E3B39803F2F6AF), -1, false};
constexpr Bits128 OneOverLn2 = Joined(0xB8AA3B295C17F0BB, 0xBE87FED0691D3E89);  // 1.127 fixed point
constexpr Bits128 FixedOne = static_cast<Bits128>(1) << 127;

// 1 / ((j + 1) ln 2), and 1 / (j + 1)!, in 1.127 fixed point, rounded to
// nearest.
constexpr std::array<Bits128, 16> LogCoefficients = [] {
  std::array<Bits128, 16> c{};
  for (unsigned j = 0; j < c.size(); ++j) c[j] = (OneOverLn2 + (j + 1) / 2) / (j + 1);
  return c;
}();
constexpr std::array<Bits128, 12> ExpCoefficients = [] {
  std::array<Bits128, 12> c{};
  Bits128 factorial = 1;
  for (unsigned j = 0; j < c.size(); ++j) {
    factorial *= j + 1;
    c[j] = (FixedOne + factorial / 2) / factorial;
  }
  return c;
}();

// sum c[j] x^j as Even + x * Odd, the sums of the even and of the odd terms
// in z = x^2 (given in 1.127 fixed point, below 2^-17) by Horner's rule side
// by side, which halves the chain of dependent products.  The partial sums of
// z^4 and above need only 64 bits, their errors being scaled by z^4 < 2^-68:
// those have z * 2^80 and sums * 2^63, the rest 128 bits.
struct SeriesHalves {
  Bits128 Even, Odd;
};
template <std::size_t N>
SeriesHalves HalvesOf(const std::array<Bits128, N>& c, Bits128 z) {
  static_assert(N % 2 == 0 && N >= 10);
  constexpr std::size_t Precise = 8;  // c[0..7]: the terms below z^4
  auto high = [](Bits128 x) { return static_cast<std::uint64_t>(x >> 64); };
  auto shortZ = static_cast<std::uint64_t>(z >> 47);
  auto shortTimes = [shortZ](std::uint64_t sum) {
    return static_cast<std::uint64_t>(static_cast<Bits128>(shortZ) * sum >> 80);
  };
  std::uint64_t even = high(c[N - 2]), odd = high(c[N - 1]);
  std::size_t j = N - 2;
  for (; j > Precise; j -= 2) {
    even = high(c[j - 2]) + shortTimes(even);
    odd = high(c[j - 1]) + shortTimes(odd);
  }
  SeriesHalves sums = {static_cast<Bits128>(even) << 64, static_cast<Bits128>(odd) << 64};
  for (; j != 0; j -= 2) {
    sums.Even = c[j - 2] + FixedTimes(z, sums.Even);
    sums.Odd = c[j - 1] + FixedTimes(z, sums.Odd);
  }
  return sums;
}

// log2(1 + r) / r = sum (-r)^j / ((j + 1) ln 2) in 1.127 fixed point for
// |r| < 2^-8.5, given as r's magnitude in 1.127 fixed point and its sign.
Bits128 Log2Quotient(Bits128 magnitude, bool negative) {
  SeriesHalves sums = HalvesOf(LogCoefficients, FixedTimes(magnitude, magnitude));
  Bits128 odd = FixedTimes(magnitude, sums.Odd);
  return negative ? sums.Even + odd : sums.Even - odd;
}

// expm1(u) / u = sum u^j / (j + 1)! in 1.127 fixed point for 0 <= u < 2^-8.5.
Bits128 ExpQuotient(Bits128 u) {
  SeriesHalves sums = HalvesOf(ExpCoefficients, FixedTimes(u, u));
  return sums.Even + FixedTimes(u, sums.Odd);
}

// k + l for a whole k other than 0 and |l| < 1, l given as its magnitude in
// 0.128 fixed point and its sign: the sign is k's, the magnitude |k| +- |l|
// in 192 bits, truncated to 128.
Wide WholePlusFraction(int k, Bits128 fraction, bool fractionNegative) {
  bool negative = k < 0;
  auto whole = static_cast<std::uint64_t>(negative ? -k : k);
  if (fractionNegative != negative && fraction != 0) {
    --whole;
    fraction = 0 - fraction;
  }
  if (whole == 0) return FromFixed(fraction, 128, negative);
  int shift = std::countl_zero(whole);  // at least 49
  return {static_cast<Bits128>(whole) << (64 + shift) | fraction >> (64 - shift), 63 - shift, negative};
}

// log2 x for x = v * 2^k, significand v * 2^63 with its top bit set; `exact`
// when it is k exactly (v = 1).
Wide Log2(Normal x, bool& exact) {
  int k = x.Exponent;
  bool halved = x.Significand >= (IntegerBit | IntegerBit >> 1);  // v >= 1.5
  if (halved) ++k;
  // v in [0.75, 1.5) as v * 2^64.
  Bits128 v = halved ? static_cast<Bits128>(x.Significand) : static_cast<Bits128>(x.Significand) << 1;
  int i = static_cast<int>((v + (static_cast<Bits128>(1) << 55)) >> 56) - 256;
  const LogCell& cell = LogCells[i - FirstLogCell];
  constexpr Bits128 ProductOne = static_cast<Bits128>(1) << 84;
  Bits128 product = v * cell.Reciprocal;  // v * c * 2^84, exact
  bool rNegative = product < ProductOne;
  Bits128 r = (rNegative ? ProductOne - product : product - ProductOne) << 43;  // |r| in 1.127
  exact = r == 0 && i == 0;
  if (exact) return k == 0 ? Wide{0, 0, false} : WholePlusFraction(k, 0, false);
  Bits128 quotient = Log2Quotient(r, rNegative);
  if (k == 0 && i == 0) return Times(FromFixed(r, 127, rNegative), FromFixed(quotient, 127, false));
  // log2(1 + r) in 0.128 fixed point, below 2^-7.9.
  Bits128 logOnePlusR = FixedTimes(r, quotient) << 1;
  Bits128 fraction = logOnePlusR;
  bool fractionNegative = rNegative;
  if (i != 0) {  // -log2 c has the sign of i and a larger magnitude
    Bits128 tableLog = Joined(cell.Log2High, cell.Log2Low);
    fractionNegative = i < 0;
    fraction = fractionNegative == rNegative ? tableLog + logOnePlusR : tableLog - logOnePlusR;
  }
  return k == 0 ? FromFixed(fraction, 128, fractionNegative) : WholePlusFraction(k, fraction, fractionNegative);
}

}  // namespace

ExtendedParts TimesLog2(ExtendedParts y, ExtendedParts x) {
  bool logZero = x.Exponent == 0 && x.Significand == IntegerBit;
  if (x.Exponent == SpecialExponent || y.Exponent == SpecialExponent) {
    if (y.Significand == 0 || logZero) return DefaultNaN;
    return Infinity(y.Negative != (x.Exponent < 0));
  }
  if (y.Significand == 0 || logZero) return Zero(y.Negative);
  bool exact = false;
  Wide log = Log2(Normalized(x), exact);
  Normal factor = Normalized(y);
  // The top 128 bits of the 192-bit product of the significands: all of it
  // when the logarithm is exact, a whole number of at most 15 bits.
  Bits128 low = static_cast<Bits128>(factor.Significand) * static_cast<std::uint64_t>(log.Significand);
  Bits128 top =
      static_cast<Bits128>(factor.Significand) * static_cast<std::uint64_t>(log.Significand >> 64) + (low >> 64);
  int exponent = factor.Exponent + log.Exponent + 1;
  if ((top >> 127) == 0) {
    top = top << 1 | (low >> 63 & 1);
    --exponent;
  }
  return Rounded({top, exponent, y.Negative != log.Negative}, !exact);
}

ExtendedParts TwoToTheMinusOne(ExtendedParts f) {
  if (f.Significand == 0) return f;
  Normal n = Normalized(f);
  int i = 0;
  Wide g = {static_cast<Bits128>(n.Significand) << 64, n.Exponent, false};
  if (n.Exponent >= -8) {  // f >= 1/256: f * 2^128 = i * 2^120 + g * 2^128
    Bits128 fixed = static_cast<Bits128>(n.Significand) << (65 + n.Exponent);
    i = static_cast<int>(fixed >> 120);
    Bits128 rest = fixed & ((static_cast<Bits128>(1) << 120) - 1);
    if (rest == 0) return Rounded(FromFixed(Joined(ExpCells[i].High, ExpCells[i].Low), 128, false), true);
    g = FromFixed(rest, 128, false);
  }
  Wide u = Times(g, Ln2);  // below 2^-8.5
  Wide twoToGMinusOne = Times(u, Wide{ExpQuotient(ToFixed(u, 127)), 0, false});
  if (i == 0) return Rounded(twoToGMinusOne, true);
  // a + (1 + a) * (2^g - 1) in 0.128 fixed point, below 2^-1.2.
  Bits128 a = Joined(ExpCells[i].High, ExpCells[i].Low);
  Bits128 m = ToFixed(twoToGMinusOne, 128);
  return Rounded(FromFixed(a + m + HighProduct(a, m), 128, false), true);
}

}  // namespace power_steps
