// The software floating-point unit (numeric/soft_unit.h).
//
// Method.  Each operation forms its exact result, or enough of it, in a
// 128-bit working significand whose top bit is set and whose lowest bit is
// sticky (set when a nonzero bit was shifted out below it), and rounds that
// once to 64 bits in RoundToExtended.  A result below the normal range is
// shifted down to the subnormal position before that rounding, as the x87
// unit does with underflow masked, and a result beyond the range becomes an
// infinity, as it does with overflow masked.  NaN operands give the NaN
// operand, quieted (of two, the one with the larger significand), and an
// invalid operation gives the default NaN: sign set, significand 0xC000...0.
//
// The logarithm and the exponential of PowerOf are computed in a wider
// format (a 128-bit significand with an int exponent, products truncated) and
// by series in 1.127 fixed point, each to about 2^-120 relative, then rounded
// once.  log2 x = k + 2/ln 2 * atanh(s) with s = (m - 1)/(m + 1) for the
// significand m reduced to [1/sqrt 2, sqrt 2), and 2^f - 1 = expm1(f ln 2),
// each series summed as a quotient by its first term so that small results
// keep their full relative precision.
#include "numeric/numeric.h"

#if QUORB_EXTENDED_SOFTWARE

#include <array>
#include <bit>
#include <cstdint>
#include <utility>

namespace numeric_detail {
namespace {

// (__extension__: the 128-bit integer is a GCC and Clang type.)
__extension__ typedef unsigned __int128 Bits128;

constexpr std::uint64_t HalfWay = std::uint64_t{1} << 63;

constexpr SoftExtended Zero(bool negative) { return {0, 0, negative}; }
constexpr SoftExtended Infinity(bool negative) { return {IntegerBit, SpecialExponent, negative}; }
constexpr SoftExtended DefaultNaN = {IntegerBit | QuietBit, SpecialExponent, true};

bool IsZero(SoftExtended x) { return x.Exponent == 0 && x.Significand == 0; }

int LeadingZeros(Bits128 x) {
  auto high = static_cast<std::uint64_t>(x >> 64);
  return high != 0 ? std::countl_zero(high) : 64 + std::countl_zero(static_cast<std::uint64_t>(x));
}

// x >> n with every bit shifted out folded into the lowest bit.
Bits128 ShiftRightSticky(Bits128 x, int n) {
  if (n <= 0) return x;
  if (n >= 128) return x != 0 ? 1 : 0;
  return (x >> n) | ((x << (128 - n)) != 0 ? 1 : 0);
}

// Rounds m >> 64 to nearest, ties to even, on the bits of m's low half.
std::uint64_t RoundedHigh(Bits128 m) {
  auto kept = static_cast<std::uint64_t>(m >> 64);
  auto rest = static_cast<std::uint64_t>(m);
  if (rest > HalfWay || (rest == HalfWay && (kept & 1) != 0)) ++kept;  // may wrap to 0
  return kept;
}

// (-1)^negative * m * 2^(exponent - 16383 - 127), m with its top bit set and
// its lowest bit sticky, rounded once.
SoftExtended RoundToExtended(bool negative, int exponent, Bits128 m) {
  if (exponent < 1) {  // below the normal range: to the subnormal position
    m = ShiftRightSticky(m, 1 - exponent);
    exponent = 0;
  }
  std::uint64_t kept = RoundedHigh(m);
  if (kept == 0 && (m >> 127) != 0) {  // carried out of the top bit
    kept = IntegerBit;
    ++exponent;
  }
  if (exponent == 0 && (kept & IntegerBit) != 0) exponent = 1;  // rounded up to the smallest normal
  if (exponent >= SpecialExponent) return Infinity(negative);
  return {kept, static_cast<std::uint16_t>(exponent), negative};
}

SoftExtended PropagatedNaN(SoftExtended a, SoftExtended b) {
  SoftExtended nan = !IsNaN(a) || (IsNaN(b) && b.Significand > a.Significand) ? b : a;
  nan.Significand |= QuietBit;
  return nan;
}

// A finite nonzero value with its integer bit set and the biased exponent of
// that bit, which is below 1 for a subnormal.
struct Unpacked {
  std::uint64_t Significand;
  int Exponent;
};

Unpacked Unpack(SoftExtended x) {
  if (x.Exponent != 0) return {x.Significand, x.Exponent};
  int shift = std::countl_zero(x.Significand);
  return {x.Significand << shift, 1 - shift};
}

// ---------------------------------------------------------------------------
// The wider format of PowerOf's steps: (-1)^Negative * Significand *
// 2^(Exponent - 127), the Significand's top bit set (or 0 for zero).

struct Wide {
  Bits128 Significand;
  int Exponent;  // unbiased
  bool Negative;
};

struct Product256 {
  Bits128 High, Low;
};

Product256 FullProduct(Bits128 a, Bits128 b) {
  auto a0 = static_cast<std::uint64_t>(a), a1 = static_cast<std::uint64_t>(a >> 64);
  auto b0 = static_cast<std::uint64_t>(b), b1 = static_cast<std::uint64_t>(b >> 64);
  Bits128 p00 = static_cast<Bits128>(a0) * b0, p01 = static_cast<Bits128>(a0) * b1;
  Bits128 p10 = static_cast<Bits128>(a1) * b0, p11 = static_cast<Bits128>(a1) * b1;
  Bits128 middle = (p00 >> 64) + static_cast<std::uint64_t>(p01) + static_cast<std::uint64_t>(p10);
  Bits128 high = p11 + (p01 >> 64) + (p10 >> 64) + (middle >> 64);
  Bits128 low = (middle << 64) | static_cast<std::uint64_t>(p00);
  return {high, low};
}

Wide WideOf(SoftExtended x) {
  Unpacked u = Unpack(x);
  return {static_cast<Bits128>(u.Significand) << 64, u.Exponent - ExponentBias, x.Negative};
}

Wide WideOf(int whole) {
  auto magnitude = static_cast<std::uint64_t>(whole < 0 ? -static_cast<std::int64_t>(whole) : whole);
  int shift = std::countl_zero(magnitude);
  return {static_cast<Bits128>(magnitude << shift) << 64, 63 - shift, whole < 0};
}

// The product rounded to Extended, with every bit of the full product.
SoftExtended RoundedProduct(Wide a, Wide b) {
  Product256 p = FullProduct(a.Significand, b.Significand);
  int exponent = a.Exponent + b.Exponent + 1;
  if ((p.High >> 127) == 0) {
    p.High = (p.High << 1) | (p.Low >> 127);
    p.Low <<= 1;
    --exponent;
  }
  return RoundToExtended(a.Negative != b.Negative, exponent + ExponentBias, p.High | (p.Low != 0 ? 1 : 0));
}

Wide Times(Wide a, Wide b) {
  if (a.Significand == 0 || b.Significand == 0) return {0, 0, a.Negative != b.Negative};
  Product256 p = FullProduct(a.Significand, b.Significand);
  int exponent = a.Exponent + b.Exponent + 1;
  if ((p.High >> 127) == 0) {
    p.High = (p.High << 1) | (p.Low >> 127);
    --exponent;
  }
  return {p.High, exponent, a.Negative != b.Negative};
}

Wide Plus(Wide a, Wide b) {
  if (b.Significand == 0) return a;
  if (a.Significand == 0) return b;
  if (b.Exponent > a.Exponent || (b.Exponent == a.Exponent && b.Significand > a.Significand)) std::swap(a, b);
  int distance = a.Exponent - b.Exponent;
  // Both halved: one bit of room for a carry.
  Bits128 large = a.Significand >> 1;
  Bits128 small = distance >= 127 ? 0 : b.Significand >> (distance + 1);
  Bits128 m = a.Negative == b.Negative ? large + small : large - small;
  if (m == 0) return {0, 0, false};
  int shift = LeadingZeros(m);
  return {m << shift, a.Exponent + 1 - shift, a.Negative};
}

// 1.127 fixed point: the value times 2^127.
constexpr Bits128 FixedOne = static_cast<Bits128>(1) << 127;

Bits128 FixedTimes(Bits128 a, Bits128 b) {
  Product256 p = FullProduct(a, b);
  return (p.High << 1) | (p.Low >> 127);
}

// sum c[j] * x^j by Horner's rule.
template <std::size_t N>
Bits128 Series(const std::array<Bits128, N>& c, Bits128 x) {
  Bits128 sum = c[N - 1];
  for (std::size_t j = N - 1; j-- > 0;) sum = c[j] + FixedTimes(x, sum);
  return sum;
}

// expm1(u) / u = sum u^j / (j + 1)!: for u <= ln 2 / 2 the terms fall below
// 2^-130 by j = 26.
constexpr std::array<Bits128, 27> ExpCoefficients = [] {
  std::array<Bits128, 27> c{};
  Bits128 term = FixedOne;
  for (std::size_t j = 0; j < c.size(); ++j) c[j] = term /= (j + 1);
  return c;
}();

// atanh(s) / s = sum z^j / (2j + 1) with z = s^2 <= 0.0295: below 2^-130 by
// j = 26.
constexpr std::array<Bits128, 27> AtanhCoefficients = [] {
  std::array<Bits128, 27> c{};
  for (std::size_t j = 0; j < c.size(); ++j) c[j] = FixedOne / (2 * j + 1);
  return c;
}();

// ln 2 and 2 / ln 2, to 128 bits.
constexpr Wide Ln2 = {(static_cast<Bits128>(0xB17217F7D1CF79AB) << 64) | 0xC9E3B39803F2F6AF, -1, false};
constexpr Wide TwoOverLn2 = {(static_cast<Bits128>(0xB8AA3B295C17F0BB) << 64) | 0xBE87FED0691D3E89, 1, false};

// sqrt(2) * 2^63, rounded down: significands above it are halved, so that
// the reduced m lies in [1/sqrt 2, sqrt 2).
constexpr std::uint64_t SqrtTwoSignificand = 0xB504F333F9DE6484;

// log2 x for a finite x > 0.
Wide Log2(SoftExtended x) {
  Unpacked u = Unpack(x);
  int k = u.Exponent - ExponentBias;
  bool halved = u.Significand > SqrtTwoSignificand;
  if (halved) ++k;
  // m = Significand / 2^(63 + halved); s = (m - 1) / (m + 1) = N / D.
  Bits128 one = static_cast<Bits128>(1) << (halved ? 64 : 63);
  Bits128 numerator = halved ? one - u.Significand : u.Significand - one;  // below 2^63
  Bits128 denominator = u.Significand + one;
  Wide fraction = {0, 0, false};
  if (numerator != 0) {
    // s * 2^126, in two steps of long division.
    Bits128 shifted = numerator << 64;
    Bits128 first = shifted / denominator;
    Bits128 second = ((shifted % denominator) << 62) / denominator;
    Bits128 s = (first << 62) | second;
    int shift = LeadingZeros(s);
    Wide sWide = {s << shift, 1 - shift, halved};
    Bits128 sFixed = s << 1;
    Bits128 quotient = Series(AtanhCoefficients, FixedTimes(sFixed, sFixed));
    fraction = Times(Times(sWide, Wide{quotient, 0, false}), TwoOverLn2);
  }
  return k == 0 ? fraction : Plus(WideOf(k), fraction);
}

}  // namespace

SoftExtended Sum(SoftExtended a, SoftExtended b) {
  if (!IsFinite(a) || !IsFinite(b)) {
    if (IsNaN(a) || IsNaN(b)) return PropagatedNaN(a, b);
    if (!IsFinite(a) && !IsFinite(b) && a.Negative != b.Negative) return DefaultNaN;  // inf - inf
    return IsFinite(a) ? b : a;
  }
  if (IsZero(b)) return IsZero(a) ? Zero(a.Negative && b.Negative) : a;
  if (IsZero(a)) return b;
  int exponentA = a.Exponent == 0 ? 1 : a.Exponent;
  int exponentB = b.Exponent == 0 ? 1 : b.Exponent;
  if (exponentB > exponentA || (exponentB == exponentA && b.Significand > a.Significand)) {
    std::swap(a, b);
    std::swap(exponentA, exponentB);
  }
  // The integer bits at bit 125: room for a carry above, 62 guard bits below.
  Bits128 large = static_cast<Bits128>(a.Significand) << 62;
  Bits128 small = ShiftRightSticky(static_cast<Bits128>(b.Significand) << 62, exponentA - exponentB);
  Bits128 m = a.Negative == b.Negative ? large + small : large - small;
  if (m == 0) return Zero(false);  // exact cancellation: +0 when rounding to nearest
  int shift = LeadingZeros(m);
  return RoundToExtended(a.Negative, exponentA + 2 - shift, m << shift);
}

SoftExtended Difference(SoftExtended a, SoftExtended b) {
  if (IsNaN(b)) return PropagatedNaN(a, b);
  return Sum(a, Negated(b));
}

SoftExtended Product(SoftExtended a, SoftExtended b) {
  bool negative = a.Negative != b.Negative;
  if (!IsFinite(a) || !IsFinite(b)) {
    if (IsNaN(a) || IsNaN(b)) return PropagatedNaN(a, b);
    if (IsZero(a) || IsZero(b)) return DefaultNaN;  // inf * 0
    return Infinity(negative);
  }
  if (IsZero(a) || IsZero(b)) return Zero(negative);
  Unpacked x = Unpack(a), y = Unpack(b);
  Bits128 m = static_cast<Bits128>(x.Significand) * y.Significand;
  int exponent = x.Exponent + y.Exponent - ExponentBias + 1;
  if ((m >> 127) == 0) {
    m <<= 1;
    --exponent;
  }
  return RoundToExtended(negative, exponent, m);
}

SoftExtended Quotient(SoftExtended a, SoftExtended b) {
  bool negative = a.Negative != b.Negative;
  if (!IsFinite(a) || !IsFinite(b)) {
    if (IsNaN(a) || IsNaN(b)) return PropagatedNaN(a, b);
    if (!IsFinite(a) && !IsFinite(b)) return DefaultNaN;  // inf / inf
    return IsFinite(a) ? Zero(negative) : Infinity(negative);
  }
  if (IsZero(b)) return IsZero(a) ? DefaultNaN : Infinity(negative);
  if (IsZero(a)) return Zero(negative);
  Unpacked x = Unpack(a), y = Unpack(b);
  // The quotient's first 64 bits come out with the top bit set when the
  // dividend is shifted by 63 (x >= y) or 64; 64 more bits and a sticky bit
  // follow from the remainder.
  bool atLeast = x.Significand >= y.Significand;
  Bits128 dividend = static_cast<Bits128>(x.Significand) << (atLeast ? 63 : 64);
  Bits128 high = dividend / y.Significand;
  Bits128 rest = (dividend % y.Significand) << 64;
  Bits128 low = rest / y.Significand;
  Bits128 sticky = rest % y.Significand != 0 ? 1 : 0;
  int exponent = x.Exponent - y.Exponent + ExponentBias - (atLeast ? 0 : 1);
  return RoundToExtended(negative, exponent, (high << 64) | low | sticky);
}

namespace {

// The bits of x rounded once to an IEEE binary format; beyond its range, an
// infinity.  A NaN keeps the top bits of its payload.
std::uint64_t RoundedBits(SoftExtended x, int fractionBits, int exponentBits) {
  const int bias = (1 << (exponentBits - 1)) - 1;
  const int specialField = (1 << exponentBits) - 1;
  const std::uint64_t sign = static_cast<std::uint64_t>(x.Negative) << (fractionBits + exponentBits);
  const std::uint64_t special = sign | static_cast<std::uint64_t>(specialField) << fractionBits;
  if (!IsFinite(x)) return IsNaN(x) ? special | (x.Significand << 1) >> (64 - fractionBits) : special;
  if (IsZero(x)) return sign;
  Unpacked u = Unpack(x);
  int field = u.Exponent - ExponentBias + bias;
  // Keep fractionBits + 1 bits, fewer below the normal range of the format.
  int dropped = 63 - fractionBits + (field < 1 ? 1 - field : 0);
  std::uint64_t kept = RoundedHigh(ShiftRightSticky(static_cast<Bits128>(u.Significand) << 64, dropped));
  if (field < 1) {
    field = (kept >> fractionBits) != 0 ? 1 : 0;  // rounded up to the smallest normal
  } else if ((kept >> (fractionBits + 1)) != 0) {
    kept >>= 1;  // carried to the next power of two
    ++field;
  }
  if (field >= specialField) return special;
  return sign | static_cast<std::uint64_t>(field) << fractionBits | (kept & ((std::uint64_t{1} << fractionBits) - 1));
}

// |x| rounded to a whole number (ties to even) as an integer, for |x| < 2^63.
std::uint64_t RoundedMagnitude(Unpacked u) {
  int dropped = 63 - (u.Exponent - ExponentBias);
  return RoundedHigh(ShiftRightSticky(static_cast<Bits128>(u.Significand) << 64, dropped));
}

}  // namespace

float RoundedToSingle(SoftExtended x) { return std::bit_cast<float>(static_cast<std::uint32_t>(RoundedBits(x, 23, 8))); }

double RoundedToDouble(SoftExtended x) { return std::bit_cast<double>(RoundedBits(x, 52, 11)); }

std::int64_t RoundedToInt64(SoftExtended x) {
  constexpr std::int64_t Indefinite = INT64_MIN;
  if (!IsFinite(x)) return Indefinite;
  if (IsZero(x)) return 0;
  Unpacked u = Unpack(x);
  if (u.Exponent - ExponentBias >= 63) return Indefinite;
  std::uint64_t magnitude = RoundedMagnitude(u);
  if (magnitude >= HalfWay) return Indefinite;  // 2^63: the same bits as -2^63
  auto value = static_cast<std::int64_t>(magnitude);
  return x.Negative ? -value : value;
}

bool IsLess(SoftExtended a, SoftExtended b) {
  if (IsNaN(a) || IsNaN(b)) return false;
  bool negativeA = a.Negative && !IsZero(a);
  bool negativeB = b.Negative && !IsZero(b);
  if (negativeA != negativeB) return negativeA;
  // Canonical values order as (exponent, significand).
  auto magnitudeLess = [](SoftExtended x, SoftExtended y) {
    return x.Exponent != y.Exponent ? x.Exponent < y.Exponent : x.Significand < y.Significand;
  };
  return negativeA ? magnitudeLess(b, a) : magnitudeLess(a, b);
}

SoftExtended RoundedToWhole(SoftExtended x) {
  if (!IsFinite(x) || IsZero(x)) return x;
  Unpacked u = Unpack(x);
  if (u.Exponent - ExponentBias >= 63) return x;  // no fraction bits
  std::uint64_t magnitude = RoundedMagnitude(u);
  return Normalized(x.Negative, magnitude, TopBit(magnitude | 1));
}

SoftExtended TimesLog2(SoftExtended y, SoftExtended x) {
  if (IsNaN(x) || IsNaN(y)) return PropagatedNaN(x, y);
  bool logNegative = x.Exponent < ExponentBias;  // x < 1
  bool logZero = x.Exponent == ExponentBias && x.Significand == IntegerBit;
  if (!IsFinite(x) || !IsFinite(y)) {
    if (IsZero(y) || logZero) return DefaultNaN;  // 0 * inf
    return Infinity(y.Negative != logNegative);
  }
  if (IsZero(y) || logZero) return Zero(y.Negative != logNegative);
  Wide log = Log2(x);
  if (log.Significand == 0) return Zero(y.Negative);
  return RoundedProduct(WideOf(y), log);
}

SoftExtended TwoToTheMinusOne(SoftExtended f) {
  if (IsZero(f)) return f;
  Wide u = Times(WideOf(f), Ln2);  // u <= ln 2 / 2, so its exponent is -2 or less
  Bits128 uFixed = -u.Exponent >= 128 ? 0 : u.Significand >> -u.Exponent;
  Bits128 quotient = Series(ExpCoefficients, uFixed);
  Wide result = Times(u, Wide{quotient, 0, false});
  // 2^f - 1 is irrational for every f here, so the dropped bits are never all zero.
  return RoundToExtended(false, result.Exponent + ExponentBias, result.Significand | 1);
}

SoftExtended ScaledByTwoTo(SoftExtended r, SoftExtended n) {
  if (!IsFinite(r) || IsZero(r)) return r;
  // n is whole and below 2^15 in magnitude; the clamp keeps the sum in range.
  std::int64_t scale = RoundedToInt64(n);
  constexpr std::int64_t Limit = 1 << 17;
  scale = scale < -Limit ? -Limit : scale > Limit ? Limit : scale;
  Unpacked u = Unpack(r);
  return RoundToExtended(r.Negative, u.Exponent + static_cast<int>(scale), static_cast<Bits128>(u.Significand) << 64);
}

}  // namespace numeric_detail

#endif
