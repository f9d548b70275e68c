// The software floating-point unit: the double-extended format in integer
// arithmetic, giving the same bits as the x87 unit with its precision at 64
// bits, rounding to nearest (ties to even) and every exception masked.
//
// A value is a sign, a 15-bit exponent biased by 16383 and a 64-bit
// significand with an explicit integer bit, as in the 80-bit layout.  Values
// are kept canonical: a normal value has the integer bit set, exponent 0 holds
// the zeros and the subnormals (integer bit clear), exponent 0x7FFF the
// infinities (significand 2^63) and the NaNs.
//
// Included only through numeric/extended_unit.h.
#pragma once

#include <bit>
#include <cstdint>

inline namespace soft_extended {
namespace numeric_detail {

struct SoftExtended {
  std::uint64_t Significand = 0;
  std::uint16_t Exponent = 0;  // biased by 16383
  bool Negative = false;
};
using Representation = SoftExtended;

inline constexpr int ExponentBias = 16383;
inline constexpr std::uint16_t SpecialExponent = 0x7FFF;
inline constexpr std::uint64_t IntegerBit = std::uint64_t{1} << 63;
inline constexpr std::uint64_t QuietBit = std::uint64_t{1} << 62;

// A whole number times a power of two, rounded once (to nearest, ties to
// even) where it falls among the subnormals, an infinity beyond the range;
// `topBitExponent` is the unbiased exponent of the number's top bit.
constexpr SoftExtended Normalized(bool negative, std::uint64_t whole, int topBitExponent) {
  if (whole == 0) return {0, 0, negative};
  std::uint64_t significand = whole << std::countl_zero(whole);
  int biased = topBitExponent + ExponentBias;
  if (biased >= SpecialExponent) return {IntegerBit, SpecialExponent, negative};
  if (biased >= 1) return {significand, static_cast<std::uint16_t>(biased), negative};
  int shift = 1 - biased;  // to the subnormal position
  if (shift > 64) return {0, 0, negative};
  std::uint64_t kept = shift == 64 ? 0 : significand >> shift;
  std::uint64_t rest = shift == 64 ? significand : significand << (64 - shift);
  if (rest > IntegerBit || (rest == IntegerBit && (kept & 1) != 0)) ++kept;
  return {kept, static_cast<std::uint16_t>((kept & IntegerBit) != 0 ? 1 : 0), negative};
}

constexpr int TopBit(std::uint64_t whole) { return 63 - std::countl_zero(whole); }

// Widening of an IEEE binary format with `fractionBits` stored fraction bits
// and exponent bias `bias`: exact.  A NaN keeps its payload and becomes quiet.
constexpr SoftExtended Widened(std::uint64_t bits, int fractionBits, int exponentBits) {
  const int bias = (1 << (exponentBits - 1)) - 1;
  const bool negative = ((bits >> (fractionBits + exponentBits)) & 1) != 0;
  const int field = static_cast<int>((bits >> fractionBits) & ((std::uint64_t{1} << exponentBits) - 1));
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << fractionBits) - 1);
  if (field == (1 << exponentBits) - 1) {
    std::uint64_t payload = fraction << (63 - fractionBits);
    return {fraction == 0 ? IntegerBit : IntegerBit | QuietBit | payload, SpecialExponent, negative};
  }
  if (field == 0) return Normalized(negative, fraction, TopBit(fraction | 1) + 1 - bias - fractionBits);
  return Normalized(negative, fraction | (std::uint64_t{1} << fractionBits), field - bias);
}

constexpr SoftExtended FromSingle(float value) { return Widened(std::bit_cast<std::uint32_t>(value), 23, 8); }
constexpr SoftExtended FromDouble(double value) { return Widened(std::bit_cast<std::uint64_t>(value), 52, 11); }
constexpr SoftExtended FromLong(std::int32_t value) {
  std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  return Normalized(value < 0, magnitude, TopBit(magnitude | 1));
}
constexpr SoftExtended MakeValue(std::uint64_t whole, int power) {
  return Normalized(false, whole, TopBit(whole | 1) + power);
}

constexpr SoftExtended Negated(SoftExtended x) {
  x.Negative = !x.Negative;
  return x;
}
constexpr bool IsFinite(SoftExtended x) { return x.Exponent != SpecialExponent; }
constexpr bool IsNaN(SoftExtended x) { return x.Exponent == SpecialExponent && (x.Significand << 1) != 0; }

constexpr ExtendedParts PartsOf(SoftExtended x) {
  return {x.Negative, (x.Exponent == 0 ? 1 : x.Exponent) - ExponentBias, x.Significand};
}
// The value of parts that PartsOf gives.
constexpr SoftExtended FromParts(ExtendedParts parts) {
  int biased = (parts.Significand & IntegerBit) == 0 ? 0 : parts.Exponent + ExponentBias;
  return {parts.Significand, static_cast<std::uint16_t>(biased), parts.Negative};
}

// The four operations, each rounded once.
SoftExtended Sum(SoftExtended a, SoftExtended b);
SoftExtended Difference(SoftExtended a, SoftExtended b);
SoftExtended Product(SoftExtended a, SoftExtended b);
SoftExtended Quotient(SoftExtended a, SoftExtended b);

// Rounded once to the narrower format; a magnitude beyond its range becomes
// an infinity.
float RoundedToSingle(SoftExtended x);
double RoundedToDouble(SoftExtended x);
// The nearest integer; INT64_MIN (the integer indefinite) for a NaN, an
// infinity and a magnitude of 2^63 or more.
std::int64_t RoundedToInt64(SoftExtended x);
// a < b; false when either is a NaN.  Canonical values order as (exponent,
// significand) within a sign; +0 and -0 are equal.
constexpr bool IsLess(SoftExtended a, SoftExtended b) {
  if (IsNaN(a) || IsNaN(b)) return false;
  const bool negativeA = a.Negative && (a.Exponent | a.Significand) != 0;
  const bool negativeB = b.Negative && (b.Exponent | b.Significand) != 0;
  if (negativeA != negativeB) return negativeA;
  const SoftExtended& low = negativeA ? b : a;
  const SoftExtended& high = negativeA ? a : b;
  return low.Exponent != high.Exponent ? low.Exponent < high.Exponent : low.Significand < high.Significand;
}

// The steps of PowerOf.
// x rounded to a whole number, ties to even.
SoftExtended RoundedToWhole(SoftExtended x);
// r * 2^n for a whole n: exact, unless the result leaves the range.
SoftExtended ScaledByTwoTo(SoftExtended r, SoftExtended n);

inline void SetUpUnit() {}

}  // namespace numeric_detail
}  // namespace soft_extended
