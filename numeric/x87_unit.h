// The x87 unit of x86-64 processors as the Extended arithmetic: long double
// is the 80-bit format, and InitNumerics sets the unit's precision to 64 bits
// and its rounding to nearest with ties to even, with every exception masked.
//
// Included only through numeric/extended_unit.h.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

static_assert(std::numeric_limits<long double>::digits == 64,
              "the x87 unit needs the 80-bit extended format of long double");
static_assert(std::numeric_limits<long double>::max_exponent == 16384);

inline namespace x87_extended {
namespace numeric_detail {

using Representation = long double;

constexpr long double FromSingle(float value) { return value; }
constexpr long double FromDouble(double value) { return value; }
constexpr long double FromLong(std::int32_t value) { return value; }
// 2^n for 0 <= n <= 16383, or 2^-n for 0 <= n <= 16000, by squaring (every
// product exact).
constexpr long double TwoToThe(int n, bool reciprocal) {
  long double result = 1;
  long double factor = reciprocal ? 0.5L : 2.0L;
  for (; n != 0; n >>= 1) {
    if ((n & 1) != 0) result *= factor;
    if (n > 1) factor *= factor;
  }
  return result;
}

// whole * 2^power, in at most two products, of which only the last rounds.
constexpr long double MakeValue(std::uint64_t whole, int power) {
  auto value = static_cast<long double>(whole);  // exact
  if (power >= 0) return value * TwoToThe(power > 16383 ? 16383 : power, false) * (power > 16383 ? 2.0L : 1.0L);
  if (power < -16000) {
    value *= TwoToThe(16000, true);
    power += 16000;
  }
  return value * TwoToThe(-power, true);
}

constexpr long double Negated(long double x) { return -x; }
constexpr bool IsFinite(long double x) { return __builtin_isfinite(x); }
constexpr bool IsNaN(long double x) { return __builtin_isnan(x); }

inline ExtendedParts PartsOf(long double x) {
  // The 80-bit layout in memory: the 64-bit significand, then the sign bit
  // and the 15-bit biased exponent.
  std::uint64_t significand = 0;
  std::uint16_t signAndExponent = 0;
  std::memcpy(&significand, &x, sizeof significand);
  std::memcpy(&signAndExponent, reinterpret_cast<const unsigned char*>(&x) + sizeof significand,
              sizeof signAndExponent);
  int biased = signAndExponent & 0x7FFF;
  // Zero and the subnormals share the exponent of the smallest normal, with
  // the integer bit clear.
  return {(signAndExponent & 0x8000) != 0, (biased == 0 ? 1 : biased) - 16383, significand};
}

// The value of parts that PartsOf gives.
inline long double FromParts(ExtendedParts parts) {
  int biased = (parts.Significand >> 63) == 0 ? 0 : parts.Exponent + 16383;
  auto signAndExponent = static_cast<std::uint16_t>((parts.Negative ? 0x8000 : 0) | biased);
  long double x = 0;
  std::memcpy(&x, &parts.Significand, sizeof parts.Significand);
  std::memcpy(reinterpret_cast<unsigned char*>(&x) + sizeof parts.Significand, &signAndExponent,
              sizeof signAndExponent);
  return x;
}

inline long double Sum(long double a, long double b) { return a + b; }
inline long double Difference(long double a, long double b) { return a - b; }
inline long double Product(long double a, long double b) { return a * b; }
inline long double Quotient(long double a, long double b) { return a / b; }

inline float RoundedToSingle(long double x) { return static_cast<float>(x); }
inline double RoundedToDouble(long double x) { return static_cast<double>(x); }

// A table entry of the short scaling as two Doubles whose sum it is: a load
// of the 80-bit format costs several times two loads of a Double and the
// (exact) sum.
struct ShortFactor {
  double Head;
  double Tail;  // the entry less Head: at most 11 significant bits
};
constexpr ShortFactor MakeShortFactor(long double entry) {
  const auto head = static_cast<double>(entry);
  return {head, static_cast<double>(entry - head)};
}

// |whole| * ones * eights with the sign of `negative`, each product rounded
// as Product rounds it, then rounded to a Double.
[[gnu::always_inline]] inline double ShortScaled(bool negative, std::uint64_t whole, const ShortFactor& ones,
                                                 const ShortFactor& eights) {
  const auto magnitude = static_cast<std::int64_t>(whole);  // below 2^63
  long double x = static_cast<long double>(negative ? -magnitude : magnitude);
  x *= static_cast<long double>(ones.Head) + ones.Tail;
  x *= static_cast<long double>(eights.Head) + eights.Tail;
  return static_cast<double>(x);
}

// |whole| with the sign of `negative`, for 0 < whole < 2^53: exact.
[[gnu::always_inline]] inline double ExactDouble(bool negative, std::uint64_t whole) {
  const auto magnitude = static_cast<std::int64_t>(whole);
  return static_cast<double>(static_cast<long double>(negative ? -magnitude : magnitude));
}

// FISTP gives the integer indefinite, INT64_MIN, for a NaN and for a
// magnitude of 2^63 or more.
inline std::int64_t RoundedToInt64(long double x) {
  std::int64_t result;
  asm("fistpll %0" : "=m"(result) : "t"(x) : "st");
  return result;
}

inline bool IsLess(long double a, long double b) { return a < b; }

// FRNDINT, by the current rounding: to nearest, ties to even.
inline long double RoundedToWhole(long double x) {
  long double n;
  asm("frndint" : "=t"(n) : "0"(x));
  return n;
}

// FSCALE: r * 2^n for a whole n, exact unless the result leaves the range.
inline long double ScaledByTwoTo(long double r, long double n) {
  long double result;
  asm("fscale" : "=t"(result) : "0"(r), "u"(n));
  return result;
}

// x87 control word: all six exceptions masked (bits 0-5), bit 6 reserved as
// set, precision control 11 = 64-bit significand (bits 8-9), rounding control
// 00 = to nearest, ties to even (bits 10-11).
inline void SetUpUnit() {
  std::uint16_t word = 0x037F;
  asm volatile("fldcw %0" : : "m"(word));
}

}  // namespace numeric_detail
}  // namespace x87_extended
