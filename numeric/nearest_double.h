// The Double nearest to a short decimal, digits * 10^power, by the machine's
// own Double arithmetic, and whether the scaling of the numeric model rounds
// to the same Double.
//
// The machine's Double division and product round correctly (IEEE 754) on
// every machine with FLT_EVAL_METHOD 0, so the nearest Double is one
// operation where digits < 2^53 and 10^|power| (|power| <= 22) are exact.
// The model's scaling lies within 6 * 2^-64 (relative) of the exact value,
// under 0.003 of a Double ulp: so it rounds to the same Double wherever the
// exact value lies farther than that from every midpoint between Doubles.
// That distance comes from the exact rest of the operation, by a fused
// multiply-add where the machine has one and by Dekker's exact product
// elsewhere (the build fuses nothing by itself: -ffp-contract=off).  About
// one decimal in two hundred lies nearer; those are left to the model.
#pragma once

#include <bit>
#include <cfloat>
#include <cstdint>

namespace nearest_double {

inline constexpr int PowerLimit = 22;  // 10^22 = 2^22 * 5^22, and 5^22 < 2^53

// Below half an ulp by more than 0.003 of one, with room for the rounding
// of the bound itself.
inline constexpr double SafeFraction = 0.4965;

// 10^k, exact, with its halves for Dekker's product (the top 26 bits and the
// rest) and the bound on the rest of a division by it, SafeFraction * 10^k.
struct ExactPower {
  double Value, High, Low, Bound;
};

constexpr ExactPower MakeExactPower(double value) {
  const double c = 134217729.0 * value;  // 2^27 + 1: Veltkamp's split
  const double high = c - (c - value);
  return {value, high, value - high, SafeFraction * value};
}

inline constexpr ExactPower ExactPowersOfTen[PowerLimit + 1] = {
    MakeExactPower(1e0),  MakeExactPower(1e1),  MakeExactPower(1e2),  MakeExactPower(1e3),  MakeExactPower(1e4),
    MakeExactPower(1e5),  MakeExactPower(1e6),  MakeExactPower(1e7),  MakeExactPower(1e8),  MakeExactPower(1e9),
    MakeExactPower(1e10), MakeExactPower(1e11), MakeExactPower(1e12), MakeExactPower(1e13), MakeExactPower(1e14),
    MakeExactPower(1e15), MakeExactPower(1e16), MakeExactPower(1e17), MakeExactPower(1e18), MakeExactPower(1e19),
    MakeExactPower(1e20), MakeExactPower(1e21), MakeExactPower(1e22)};

#if defined(__FP_FAST_FMA) || defined(__FMA__) || defined(__aarch64__)
inline constexpr bool FusedMultiplyAdd = true;
#else
inline constexpr bool FusedMultiplyAdd = false;
#endif

// a * d - p exactly, p being a * d rounded, for a normal a and a normal
// product: Dekker's, the halves of a by Veltkamp's split.
[[gnu::always_inline]] inline double DekkerRest(double a, const ExactPower& d, double p) {
  const double c = 134217729.0 * a;
  const double high = c - (c - a), low = a - high;
  return ((high * d.High - p) + high * d.Low + low * d.High) + low * d.Low;
}

// The ulp of q, or half of it where q is a power of two, whose ulp below is
// half that above: for a normal q of at least 2^-970.
[[gnu::always_inline]] inline double SmallerUlp(double q) {
  const auto bits = std::bit_cast<std::uint64_t>(q);
  const std::uint64_t powerOfTwo = (bits & ((std::uint64_t{1} << 52) - 1)) == 0 ? 1 : 0;
  return std::bit_cast<double>((bits & (std::uint64_t{0x7FF} << 52)) - ((52 + powerOfTwo) << 52));
}

// n / d - q, scaled by d: exact, as the rest of a correctly rounded division
// is a Double.  Without a fused operation, n less the rounded q * d is exact
// too, since that lies within a factor of two of n.
[[gnu::always_inline]] inline double DivisionRest(double n, const ExactPower& d, double q) {
  if constexpr (FusedMultiplyAdd) return __builtin_fma(-q, d.Value, n);
  const double p = q * d.Value;
  return (n - p) - DekkerRest(q, d, p);
}

[[gnu::always_inline]] inline double ProductRest(double n, const ExactPower& d, double q) {
  if constexpr (FusedMultiplyAdd) return __builtin_fma(n, d.Value, -q);
  return DekkerRest(n, d, q);
}

// digits * 10^power rounded to a Double in `nearest`, for 0 < digits < 2^53
// and |power| <= PowerLimit; false where the model's scaling might round
// otherwise.
[[gnu::always_inline]] inline bool ProvenNearestDouble(std::uint64_t digits, int power, double& nearest) {
#if FLT_EVAL_METHOD == 0
  const auto n = static_cast<double>(digits);  // exact
  if (power < 0) {
    const ExactPower& d = ExactPowersOfTen[-power];
    nearest = n / d.Value;
    return __builtin_fabs(DivisionRest(n, d, nearest)) < d.Bound * SmallerUlp(nearest);
  }
  const ExactPower& d = ExactPowersOfTen[power];
  nearest = n * d.Value;
  return __builtin_fabs(ProductRest(n, d, nearest)) < SafeFraction * SmallerUlp(nearest);
#else
  (void)digits;
  (void)power;
  (void)nearest;
  return false;
#endif
}

}  // namespace nearest_double
