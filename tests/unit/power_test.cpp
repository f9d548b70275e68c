// PowerOf: its argument classes, domain errors and range boundaries, its
// exactness for whole powers and square roots once stored as a Double, and its
// accuracy against a quad-precision reference.  LongRemainder and CompareLong.
#include <gtest/gtest.h>
#include <quadmath.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "numeric/numeric.h"
#include "tests/unit/raised_error.h"

namespace {

constexpr long double Infinity = std::numeric_limits<long double>::infinity();
constexpr long double SmallestSubnormal = std::numeric_limits<long double>::denorm_min();

long double Opaque(long double x) {
  volatile long double v = x;
  return v;
}

long double Power(long double base, long double exponent) {
  return PowerOf(Extended::FromRaw(Opaque(base)), Extended::FromRaw(Opaque(exponent))).Raw();
}

struct PowerCase {
  const char* Name;
  long double Base;
  long double Exponent;
  long double Result;  // checked only when no error is expected
  ErrorNumber Error;
};

const PowerCase PowerCases[] = {
    // Exponent zero, base zero.
    {"ZeroToZero", 0, 0, 1, NoError},
    {"NegativeToZero", -3, 0, 1, NoError},
    {"ToMinusZero", 5, -0.0L, 1, NoError},
    {"ToSubnormalIsToZero", 2, SmallestSubnormal, 1, NoError},
    {"ZeroToPositive", 0, 3, 0, NoError},
    {"MinusZeroToPositive", -0.0L, 0.5L, 0, NoError},
    {"ZeroToNegative", 0, -1, 0, IllegalFunctionCall},
    {"SubnormalBaseIsZero", SmallestSubnormal, -1, 0, IllegalFunctionCall},
    // A negative base needs a whole exponent with 1 <= |e| < 2^64.
    {"NegativeToOne", -2, 1, -2, NoError},
    {"NegativeToMinusOne", -2, -1, -0.5L, NoError},
    {"NegativeOddPower", -2, 3, -8, NoError},
    {"NegativeEvenPower", -2, 2, 4, NoError},
    {"NegativeOddNegativePower", -2, -3, -0.125L, NoError},
    {"NegativeToLargestOdd", -1, 0x1.fffffffffffffffep63L, -1, NoError},
    {"NegativeToLargestEven", -1, 0x1.fffffffffffffffcp63L, 1, NoError},
    {"NegativeToThird", -8, 1.0L / 3, 0, IllegalFunctionCall},
    {"NegativeToHalf", -2, 0.5L, 0, IllegalFunctionCall},
    {"NegativeToTwoAndAHalf", -2, 2.5L, 0, IllegalFunctionCall},
    {"NegativeToMagnitudeBelowOne", -2, -0.75L, 0, IllegalFunctionCall},
    {"NegativeToTwoToThe64", -1, 0x1p64L, 0, IllegalFunctionCall},
    {"NegativeToMinusTwoToThe64", -1, -0x1p64L, 0, IllegalFunctionCall},
    // Exact results.
    {"TwoToTen", 2, 10, 1024, NoError},
    {"OneToAnything", 1, -12345.678L, 1, NoError},
    {"LargestPowerOfTwo", 2, 16383, 0x1p16383L, NoError},
    {"SmallestSubnormalPowerOfTwo", 2, -16445, SmallestSubnormal, NoError},
    {"HalfToMinusTen", 0.5L, -10, 1024, NoError},
    // The ranges of t = exponent * log2|base|.
    {"BeyondDoubleIsFinite", 10, 400, 1e400L, NoError},
    {"BeyondExtendedIsInfinity", 10, 5000, Infinity, NoError},
    {"NegativeOddBeyondExtended", -10, 5001, -Infinity, NoError},
    {"JustBelowScaleLimit", 2, 32767, Infinity, NoError},
    {"AtScaleLimit", 2, 32767.5L, 0, OverflowError},
    {"FarBeyondScaleLimit", 10, 100000, 0, OverflowError},
    {"NegativeExponentBeyondScaleLimit", 0.5L, -100000, 0, OverflowError},
    {"NegativeOddBeyondScaleLimit", -2, 32769, 0, OverflowError},
    {"FarBelowIsZero", 10, -100000, 0, NoError},
    {"NegativeOddFarBelowIsZero", -2, -32769, 0, NoError},
    {"BelowExtendedIsZero", 2, -32767, 0, NoError},
};

class PowerOfCases : public testing::TestWithParam<PowerCase> {};

TEST_P(PowerOfCases, ResultOrError) {
  const PowerCase& c = GetParam();
  long double result = 0;
  EXPECT_EQ(ErrorRaisedBy([&] { result = Power(c.Base, c.Exponent); }), c.Error);
  if (c.Error != NoError) return;
  if (c.Result == 1e400L) {
    // Not an exact power: within a few ulps, as the sweep below shows.
    EXPECT_NEAR(static_cast<double>(result / c.Result), 1.0, 1e-15);
  } else {
    EXPECT_EQ(result, c.Result);
  }
  EXPECT_EQ(std::signbit(result), std::signbit(c.Result));
}

INSTANTIATE_TEST_SUITE_P(Cases, PowerOfCases, testing::ValuesIn(PowerCases),
                         [](const auto& param) { return std::string(param.param.Name); });

TEST(PowerOf, StoringTheResultRaisesOrNot) {
  // 10^400 is beyond the Double range: the store faults, PowerOf did not.
  EXPECT_EQ(ErrorRaisedBy([] { StoreRounded<Double>(PowerOf(Extended(10), Extended(400))); }), OverflowError);
  EXPECT_EQ(ErrorRaisedBy([] { StoreRounded<Double>(PowerOf(Extended(10), Extended(5000))); }), NoError);
  EXPECT_EQ(StoreRounded<Double>(PowerOf(Extended(25), Extended(0.5))), 5);
  EXPECT_EQ(StoreRounded<Double>(PowerOf(Extended(4), Extended(0.5))), 2);
  EXPECT_EQ(StoreRounded<Double>(PowerOf(Extended(3), Extended(2))), 9);
  EXPECT_EQ(StoreRounded<Double>(PowerOf(Extended(2), Extended(-1074))), 0x1p-1074);
}

// Whole powers of small numbers below 2^53, and the square roots of the
// squares, come out exact once stored as a Double.
TEST(PowerOf, WholePowersAndSquareRootsAreExactAsDoubles) {
  for (std::uint64_t base = 1; base <= 2000; ++base) {
    std::uint64_t power = 1;
    for (int exponent = 1; exponent <= 64 && power <= (std::uint64_t{1} << 53) / base; ++exponent) {
      power *= base;
      auto b = static_cast<Long>(base);
      ASSERT_EQ(StoreRounded<Double>(PowerOf(Extended(b), Extended(Long{exponent}))), static_cast<double>(power))
          << base << "^" << exponent;
      ASSERT_EQ(StoreRounded<Double>(PowerOf(Extended(-b), Extended(Long{exponent}))),
                (exponent % 2 != 0 ? -1.0 : 1.0) * static_cast<double>(power))
          << "-" << base << "^" << exponent;
    }
    auto square = static_cast<double>(base * base);
    ASSERT_EQ(StoreRounded<Double>(PowerOf(Extended(square), Extended(0.5))), static_cast<double>(base)) << base;
  }
  for (int k = 0; k <= 22; ++k)
    EXPECT_EQ(StoreRounded<Double>(PowerOf(Extended(10), Extended(Long{k}))), std::pow(10.0, k)) << k;
}

// Error of `result` against `reference`, in units of the last place of the
// 64-bit significand of the reference.
double UlpsOff(long double result, __float128 reference) {
  int exponent = ilogbq(reference);
  __float128 ulp = scalbnq(1, exponent - 63);
  return static_cast<double>(fabsq(static_cast<__float128>(result) - reference) / ulp);
}

// Bases 2^-60..2^60 (so |log2 base| <= 60) and exponents -50..50, drawn from a
// fixed seed, plus bases near 1 where log2 is small: |t| up to 3000.  The
// rounding of t alone, under one ulp of t, moves the result by up to
// ln 2 * ulp(t) relative, which is ln 2 * |t| ulps of the 64-bit significand
// at worst; the bound allows that spread and a few ulps for the other steps.
TEST(PowerOf, AccuracyAgainstQuadPrecision) {
  std::mt19937_64 random(20240611);
  std::uniform_real_distribution<long double> logBase(-60, 60);
  std::uniform_real_distribution<long double> exponents(-50, 50);
  std::uniform_real_distribution<long double> nearOne(-0.01L, 0.01L);
  constexpr int Count = 200000;
  double worstSmallT = 0;     // |t| < 1
  double worstModerateT = 0;  // |t| < 64
  double worstAtAnyT = 0;
  double worstOverBound = 0;
  long double worstBase = 0;
  long double worstExponent = 0;
  for (int i = 0; i < Count; ++i) {
    long double base = i % 4 == 3 ? 1 + nearOne(random) : std::exp2(logBase(random));
    long double exponent = i % 8 == 0 ? std::round(exponents(random)) : exponents(random);
    long double result = Power(base, exponent);
    auto t = static_cast<double>(fabsq(static_cast<__float128>(exponent) * log2q(static_cast<__float128>(base))));
    __float128 reference = powq(static_cast<__float128>(base), static_cast<__float128>(exponent));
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
  EXPECT_LE(worstOverBound, 1) << "at " << static_cast<double>(worstBase) << "^" << static_cast<double>(worstExponent);
}

// ---------------------------------------------------------------------------
// Long operations.

TEST(LongOperations, RemainderTakesTheDividendsSign) {
  constexpr Long Smallest = std::numeric_limits<Long>::min();
  constexpr Long Largest = std::numeric_limits<Long>::max();
  struct {
    Long Dividend, Divisor, Remainder;
    ErrorNumber Error;
  } const cases[] = {
      {7, 3, 1, NoError},
      {-7, 3, -1, NoError},
      {7, -3, 1, NoError},
      {-7, -3, -1, NoError},
      {6, 3, 0, NoError},
      {2, 5, 2, NoError},
      {Smallest, -1, 0, NoError},
      {Smallest, 1, 0, NoError},
      {Smallest, Largest, -1, NoError},
      {Largest, Smallest, Largest, NoError},
      {7, 0, 0, DivisionByZero},
      {0, 0, 0, DivisionByZero},
  };
  for (const auto& c : cases) {
    Long remainder = 0;
    EXPECT_EQ(ErrorRaisedBy([&] { remainder = LongRemainder(c.Dividend, c.Divisor); }), c.Error)
        << c.Dividend << " % " << c.Divisor;
    if (c.Error == NoError) {
      EXPECT_EQ(remainder, c.Remainder) << c.Dividend << " % " << c.Divisor;
    }
  }
}

TEST(LongOperations, CompareIsSigned) {
  struct {
    Long A, B;
    Ordering Expected;
  } const cases[] = {
      {-1, 1, Less},
      {0, 0, Equal},
      {1, -1, Greater},
      {std::numeric_limits<Long>::min(), std::numeric_limits<Long>::max(), Less},
  };
  for (const auto& c : cases) EXPECT_EQ(CompareLong(c.A, c.B), c.Expected) << c.A << " " << c.B;
}

}  // namespace
