// PowerOf's accuracy against a quad-precision reference.
#include <gtest/gtest.h>
#include <quadmath.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>

#include "numeric/numeric.h"
#include "tests/unit/extended_values.h"

namespace {

__float128 Quad(Extended x) {
  ExtendedParts parts = Decompose(x);
  __float128 magnitude = scalbnq(static_cast<__float128>(parts.Significand), parts.Exponent - 63);
  return parts.Negative ? -magnitude : magnitude;
}

// The top 64 bits of a positive quad-precision value.
Extended Truncated(__float128 x) {
  int exponent = 0;
  __float128 fraction = frexpq(x, &exponent);
  return MakeExtended(static_cast<std::uint64_t>(ldexpq(fraction, 64)), exponent - 64);
}

// A value in [low, low + width) with a random 64-bit significand.
Extended Uniform(std::mt19937_64& random, Double low, Double width) {
  return Extended(low) + Extended(width) * MakeExtended(random(), -64);
}

// Error of `result` against `reference`, in units of the last place of the
// 64-bit significand of the reference.
double UlpsOff(Extended result, __float128 reference) {
  int exponent = ilogbq(reference);
  __float128 ulp = scalbnq(1, exponent - 63);
  return static_cast<double>(fabsq(Quad(result) - reference) / ulp);
}

// Bases 2^-60..2^60 (so |log2 base| <= 60) and exponents -50..50, drawn from a
// fixed seed, plus bases near 1 where log2 is small: |t| up to 3000.  The
// rounding of t alone, under one ulp of t, moves the result by up to
// ln 2 * ulp(t) relative, which is ln 2 * |t| ulps of the 64-bit significand
// at worst; the bound allows that spread and a few ulps for the other steps.
TEST(PowerOf, AccuracyAgainstQuadPrecision) {
  std::mt19937_64 random(20240611);
  constexpr int Count = 200000;
  double worstSmallT = 0;     // |t| < 1
  double worstModerateT = 0;  // |t| < 64
  double worstAtAnyT = 0;
  double worstOverBound = 0;
  Extended worstBase;
  Extended worstExponent;
  for (int i = 0; i < Count; ++i) {
    Extended base = i % 4 == 3 ? Uniform(random, 0.99, 0.02) : Truncated(exp2q(Quad(Uniform(random, -60, 120))));
    Extended exponent = Uniform(random, -50, 100);
    if (i % 8 == 0) exponent = RealToLong(exponent);
    Extended result = PowerOf(Opaque(base), Opaque(exponent));
    auto t = static_cast<double>(fabsq(Quad(exponent) * log2q(Quad(base))));
    __float128 reference = powq(Quad(base), Quad(exponent));
    double ulps = UlpsOff(result, reference);
    if (t < 1) worstSmallT = std::max(worstSmallT, ulps);
    if (t < 64) worstModerateT = std::max(worstModerateT, ulps);
    worstAtAnyT = std::max(worstAtAnyT, ulps);
    double overBound = ulps / (4 + t);
    if (overBound > worstOverBound) {
      worstOverBound = overBound;
      worstBase = base;
      worstExponent = exponent;
    }
  }
  std::printf("PowerOf sweep of %d: worst %.2f ulp for |t| < 1, %.2f for |t| < 64, %.2f overall (%.3f of 4 + |t|)\n",
              Count, worstSmallT, worstModerateT, worstAtAnyT, worstOverBound);
  EXPECT_LE(worstSmallT, 3);
  EXPECT_LE(worstOverBound, 1) << "at " << testing::PrintToString(worstBase) << "^"
                               << testing::PrintToString(worstExponent);
}

}  // namespace
