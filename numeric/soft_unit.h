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

// The four operations, each rounded once.  Each is inline for its common
// case, normal operands with a normal result, and leaves every other case
// (zeros, subnormals, infinities, NaNs, results beyond the range or below
// the normal range, the rare alignments) to the general code of
// soft_unit.cpp, which gives the same result for the common case too.
SoftExtended GeneralSum(SoftExtended a, SoftExtended b);
SoftExtended GeneralDifference(SoftExtended a, SoftExtended b);
SoftExtended GeneralProduct(SoftExtended a, SoftExtended b);
SoftExtended GeneralQuotient(SoftExtended a, SoftExtended b);

// The fast paths' own arithmetic.  (__extension__: the 128-bit integer is a
// GCC and Clang type.)
__extension__ typedef unsigned __int128 Wide;

constexpr bool IsNormal(SoftExtended x) { return static_cast<unsigned>(x.Exponent) - 1 < SpecialExponent - 1; }

// An exponent that no value has: the code of the common cases gives it where
// the result is no normal value and the general code has to decide.
inline constexpr std::uint16_t Uncommon = 0xFFFF;

// top:bottom, top >= 2^63, rounded to its top 64 bits, to nearest, ties to
// even, on the bottom bits and a sticky bit below them; the biased exponent
// of the top bit moves up by one when the rounding carries out.  RoundedTop
// gives the significand, RoundedCommon the value: a normal value, else one
// with the exponent Uncommon.
constexpr std::uint64_t RoundedTop(std::uint64_t top, std::uint64_t bottom, bool sticky, int& exponent) {
  // Up when the bottom passes a half, or reaches it and the top is odd or
  // the sticky bit set: the carry out of the bottom plus a half less one,
  // plus that bit.  No branch, since the rest is as often above a half as
  // below it.
  std::uint64_t sum = 0;
  top += __builtin_add_overflow(bottom, IntegerBit - 1 + ((top | (sticky ? 1 : 0)) & 1), &sum) ? 1 : 0;
  if (top == 0) [[unlikely]] {  // all ones rounded up: the next power of two
    top = IntegerBit;
    ++exponent;
  }
  return top;
}
constexpr SoftExtended RoundedCommon(bool negative, int exponent, std::uint64_t top, std::uint64_t bottom,
                                     bool sticky) {
  top = RoundedTop(top, bottom, sticky, exponent);
  const bool normal = exponent >= 1 && exponent < SpecialExponent;
  return {top, normal ? static_cast<std::uint16_t>(exponent) : Uncommon, negative};
}

// a + b for normal operands, the common case.  The operand with the larger
// exponent is `large` and the other, aligned to it, is high:low, which holds
// all its bits while the exponents are at most 63 apart: so the sum or the
// difference is exact before its one normalisation and its one rounding.
// The order and the signs are taken without a branch, since in everyday
// values either is as likely as not; the branches left are the rare ones.
[[gnu::always_inline]] inline SoftExtended CommonSum(SoftExtended a, SoftExtended b) {
  // The order by masks: a compiler would branch on it.
  const std::uint64_t swap = 0 - static_cast<std::uint64_t>(b.Exponent > a.Exponent);
  const std::uint64_t exchanged = (a.Significand ^ b.Significand) & swap;
  const std::uint64_t largeSignificand = a.Significand ^ exchanged, smallSignificand = b.Significand ^ exchanged;
  const int largeExponent = a.Exponent + ((b.Exponent - a.Exponent) & static_cast<int>(swap));
  const int shift = largeExponent - (a.Exponent + b.Exponent - largeExponent);
  const bool largeNegative = ((a.Negative ? 1u : 0u) ^ (((a.Negative ^ b.Negative) ? 1u : 0u) & swap)) != 0;
  // Beyond 65 places the smaller one is below a quarter of the larger's
  // last place, and the larger comes back whichever the signs.
  if (shift > 63) [[unlikely]]
    return {largeSignificand, shift > 65 ? static_cast<std::uint16_t>(largeExponent) : Uncommon, largeNegative};
  const std::uint64_t high = smallSignificand >> shift;
  const std::uint64_t low = (smallSignificand << 1) << (63 - shift);  // 0 for no shift
  if (a.Negative == b.Negative) {
    std::uint64_t top = 0;
    if (!__builtin_add_overflow(largeSignificand, high, &top))
      return RoundedCommon(largeNegative, largeExponent, top, low, false);
    // Carried: one place down, the bit shifted out sticky.
    return RoundedCommon(largeNegative, largeExponent + 1, top >> 1 | IntegerBit, top << 63 | low >> 1, (low & 1) != 0);
  }
  std::uint64_t top = 0, bottom = 0 - low;
  bool negative = largeNegative;
  if (__builtin_sub_overflow(largeSignificand, high + (low != 0 ? 1 : 0), &top)) [[unlikely]] {
    // Equal exponents, the second significand the larger: the other sign.
    top = 0 - top;
    negative = !negative;
  }
  if (top == 0) [[unlikely]]
    return {0, Uncommon, false};           // cancelled beyond 64 places, or to zero
  const int lead = std::countl_zero(top);  // up after a cancellation
  return RoundedCommon(negative, largeExponent - lead, top << lead | (bottom >> 1) >> (63 - lead), bottom << lead,
                       false);
}

[[gnu::always_inline]] inline SoftExtended Sum(SoftExtended a, SoftExtended b) {
  if (IsNormal(a) && IsNormal(b)) {
    const SoftExtended r = CommonSum(a, b);
    if (r.Exponent != Uncommon) return r;
  }
  return GeneralSum(a, b);
}

[[gnu::always_inline]] inline SoftExtended Difference(SoftExtended a, SoftExtended b) {
  if (IsNormal(b)) return Sum(a, Negated(b));
  return GeneralDifference(a, b);
}

// The product of two significands with their top bits set, rounded to 64
// bits; `exponent`, that of the product's top bit were it 2^127 or more,
// moves down by one where it is not and up by one where the rounding
// carries out.
[[gnu::always_inline]] inline std::uint64_t ProductSignificand(std::uint64_t a, std::uint64_t b, int& exponent) {
  const Wide m = static_cast<Wide>(a) * b;  // from 2^126 up to 2^128
  // Up one place when below 2^127, without a branch: as often as not.
  const auto high = static_cast<std::uint64_t>(m >> 64), low = static_cast<std::uint64_t>(m);
  const std::uint64_t below = (high >> 63) ^ 1;
  exponent -= static_cast<int>(below);
  return RoundedTop(high << below | ((low >> 63) & below), low << below, false, exponent);
}

// a * b for normal operands, the common case.
[[gnu::always_inline]] inline SoftExtended CommonProduct(SoftExtended a, SoftExtended b) {
  int exponent = a.Exponent + b.Exponent - ExponentBias + 1;
  const std::uint64_t top = ProductSignificand(a.Significand, b.Significand, exponent);
  const bool normal = exponent >= 1 && exponent < SpecialExponent;
  return {top, normal ? static_cast<std::uint16_t>(exponent) : Uncommon, a.Negative != b.Negative};
}

[[gnu::always_inline]] inline SoftExtended Product(SoftExtended a, SoftExtended b) {
  if (IsNormal(a) && IsNormal(b)) {
    const SoftExtended r = CommonProduct(a, b);
    if (r.Exponent != Uncommon) return r;
  }
  return GeneralProduct(a, b);
}

// The first 64 bits of x / y for significands x and y with their top bits
// set, the dividend x * 2^64 shifted down one place when x < y so that the
// quotient keeps its top bit set; and the remainder.  One 128-by-64-bit
// division, in hardware where the processor has it.
struct Division {
  std::uint64_t Quotient;
  std::uint64_t Remainder;
  bool Shifted;  // x < y
};
inline Division DivideSignificands(std::uint64_t x, std::uint64_t y) {
  const bool shifted = x < y;
  // The dividend's high half is below y, so the quotient fits in 64 bits.
  const std::uint64_t high = shifted ? x : x >> 1;
  const std::uint64_t low = shifted ? 0 : x << 63;
#if defined(__x86_64__)
  std::uint64_t quotient, remainder;
  asm("divq %4" : "=a"(quotient), "=d"(remainder) : "a"(low), "d"(high), "rm"(y) : "cc");
  return {quotient, remainder, shifted};
#else
  const Wide dividend = static_cast<Wide>(high) << 64 | low;
  const auto quotient = static_cast<std::uint64_t>(dividend / y);
  return {quotient, static_cast<std::uint64_t>(dividend - static_cast<Wide>(quotient) * y), shifted};
#endif
}

[[gnu::always_inline]] inline SoftExtended Quotient(SoftExtended a, SoftExtended b) {
  if (IsNormal(a) && IsNormal(b)) {
    const Division d = DivideSignificands(a.Significand, b.Significand);
    int exponent = a.Exponent - b.Exponent + ExponentBias - (d.Shifted ? 1 : 0);
    // The rest of the quotient is d.Remainder / y: above a half when twice the
    // remainder exceeds y, a tie when it equals it (rounded up when odd).
    const std::uint64_t other = b.Significand - d.Remainder;
    std::uint64_t kept = d.Quotient;
    kept += other < d.Remainder + (kept & 1) ? 1 : 0;
    if (kept == 0) [[unlikely]] {
      kept = IntegerBit;
      ++exponent;
    }
    if (exponent >= 1 && exponent < SpecialExponent)
      return {kept, static_cast<std::uint16_t>(exponent), a.Negative != b.Negative};
  }
  return GeneralQuotient(a, b);
}

// Rounded once to the narrower format; a magnitude beyond its range becomes
// an infinity.  Inline where x is normal and lies within the format's normal
// range: the rounding carries into the exponent field by itself, up to the
// infinity.
float GeneralRoundedToSingle(SoftExtended x);
double GeneralRoundedToDouble(SoftExtended x);

// The bits of a normal x in a narrower binary format whose normal range
// holds it (biased exponent field `field`): the significand rounded to
// nearest, ties to even, once `Dropped` low bits go; `FractionBits` bits
// below the exponent field, the sign at `SignBit`.
template <int Dropped, int FractionBits, int SignBit>
[[gnu::always_inline]] inline std::uint64_t NarrowedBits(SoftExtended x, int field) {
  constexpr std::uint64_t Half = std::uint64_t{1} << (Dropped - 1);
  std::uint64_t kept = x.Significand >> Dropped;  // the integer bit the lowest of the field
  const std::uint64_t rest = x.Significand & ((std::uint64_t{1} << Dropped) - 1);
  kept += (rest + (Half - 1) + (kept & 1)) >> Dropped;  // past a half, or a half and odd
  const std::uint64_t bits = (static_cast<std::uint64_t>(field - 1) << FractionBits) + kept;
  return bits | static_cast<std::uint64_t>(x.Negative) << SignBit;
}

inline float RoundedToSingle(SoftExtended x) {
  const int field = x.Exponent - ExponentBias + 127;
  if (!IsNormal(x) || field < 1 || field > 254) return GeneralRoundedToSingle(x);
  return std::bit_cast<float>(static_cast<std::uint32_t>(NarrowedBits<40, 23, 31>(x, field)));
}

// x rounded to a Double, for a normal x within the Double's normal range
// (biased exponent field `field`).
inline double CommonRoundedToDouble(SoftExtended x, int field) {
  return std::bit_cast<double>(NarrowedBits<11, 52, 63>(x, field));
}

inline double RoundedToDouble(SoftExtended x) {
  const int field = x.Exponent - ExponentBias + 1023;
  if (!IsNormal(x) || field < 1 || field > 2046) return GeneralRoundedToDouble(x);
  return CommonRoundedToDouble(x, field);
}

// A table entry of the short scaling: the entry itself, a normal value.
using ShortFactor = SoftExtended;
constexpr ShortFactor MakeShortFactor(SoftExtended entry) { return entry; }

// |whole| * ones * eights with the sign of `negative`, each product rounded
// as Product rounds it, then rounded to a Double.  Every value on the way is
// normal, so the common cases alone compute it.
[[gnu::always_inline]] inline double ShortScaled(bool negative, std::uint64_t whole, const ShortFactor& ones,
                                                 const ShortFactor& eights) {
  const int lead = __builtin_clzll(whole);  // whole is not 0
  // The biased exponent of the top bit, as CommonProduct forms it twice.
  int exponent = 63 - lead + ones.Exponent + eights.Exponent - ExponentBias + 2;
  const std::uint64_t top =
      ProductSignificand(ProductSignificand(whole << lead, ones.Significand, exponent), eights.Significand, exponent);
  return CommonRoundedToDouble({top, static_cast<std::uint16_t>(exponent), negative}, exponent - ExponentBias + 1023);
}

// |whole| with the sign of `negative`, for 0 < whole < 2^53: exact.  The
// integer bit, moved to bit 52, adds one to the exponent field.
[[gnu::always_inline]] inline double ExactDouble(bool negative, std::uint64_t whole) {
  const int lead = __builtin_clzll(whole);  // whole is not 0
  const auto field = static_cast<std::uint64_t>(1023 + 63 - lead);
  const std::uint64_t bits = ((field - 1) << 52) + (whole << lead >> 11);
  return std::bit_cast<double>(bits | static_cast<std::uint64_t>(negative) << 63);
}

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
