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
// PowerOf's logarithm and exponential are no part of the unit: every build
// computes them in numeric/power_steps.cpp.
#include "numeric/numeric.h"

#if QUORB_EXTENDED_SOFTWARE

#include <bit>
#include <cstdint>
#include <utility>

#include "numeric/bits128.h"

// The definitions go into the unit's own inline namespace, as its header
// declares them; a bare numeric_detail here would be a different namespace to
// some compilers.
inline namespace soft_extended {
namespace numeric_detail {
namespace {

using namespace bits128;

constexpr SoftExtended Zero(bool negative) { return {0, 0, negative}; }
constexpr SoftExtended Infinity(bool negative) { return {IntegerBit, SpecialExponent, negative}; }
constexpr SoftExtended DefaultNaN = {IntegerBit | QuietBit, SpecialExponent, true};

bool IsZero(SoftExtended x) { return x.Exponent == 0 && x.Significand == 0; }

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

}  // namespace

SoftExtended GeneralSum(SoftExtended a, SoftExtended b) {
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

SoftExtended GeneralDifference(SoftExtended a, SoftExtended b) {
  if (IsNaN(b)) return PropagatedNaN(a, b);
  return GeneralSum(a, Negated(b));
}

SoftExtended GeneralProduct(SoftExtended a, SoftExtended b) {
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

SoftExtended GeneralQuotient(SoftExtended a, SoftExtended b) {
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

float GeneralRoundedToSingle(SoftExtended x) {
  return std::bit_cast<float>(static_cast<std::uint32_t>(RoundedBits(x, 23, 8)));
}

double GeneralRoundedToDouble(SoftExtended x) { return std::bit_cast<double>(RoundedBits(x, 52, 11)); }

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

SoftExtended RoundedToWhole(SoftExtended x) {
  if (!IsFinite(x) || IsZero(x)) return x;
  Unpacked u = Unpack(x);
  if (u.Exponent - ExponentBias >= 63) return x;  // no fraction bits
  std::uint64_t magnitude = RoundedMagnitude(u);
  return Normalized(x.Negative, magnitude, TopBit(magnitude | 1));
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
}  // namespace soft_extended

#endif
