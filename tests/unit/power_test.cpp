// PowerOf: its argument classes, domain errors and range boundaries, and its
// exactness for whole powers and square roots once stored as a Double.
// LongRemainder and CompareLong.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "numeric/numeric.h"
#include "tests/unit/extended_values.h"
#include "tests/unit/raised_error.h"

namespace {

// The table test reaches PowerOf only through here, so both of its operands pass through Opaque in
// one place; the later tests call PowerOf directly.
Extended Power(Extended base, Extended exponent) { return PowerOf(Opaque(base), Opaque(exponent)); }

// The rows are filled by position, so the order of the fields matters. Rows that expect an error
// put X(0) in Result as filler.
struct PowerCase {
  const char* Name;
  Extended Base;
  Extended Exponent;
  Extended Result;  // checked only when no error is expected
  ErrorNumber Error;
};

// The nearest Extended values to 10^400 and 1/3.
const Extended TenTo400 = MakeExtended(0xDA763FC8CB9FF9E6, 1265);
// 2^65 / 3 ends in a repeating fraction and rounds up to the final B, so the value is not exactly
// 1/3. It is below 1 in magnitude either way, so a negative base must reject it.
const Extended OneThird = MakeExtended(0xAAAAAAAAAAAAAAAB, -65);

// With t = exponent * log2|base|, 10^400 has t near 1329 and is finite, 10^5000 has t near 16610
// and gives an infinity, and t = 32767 still does, while 32767.5 raises OverflowError. Far below
// the range the result is zero with no error.
const PowerCase PowerCases[] = {
    // Exponent zero, base zero.
    {"ZeroToZero", X(0), X(0), X(1), NoError},
    {"NegativeToZero", X(-3), X(0), X(1), NoError},
    {"ToMinusZero", X(5), X(-0.0), X(1), NoError},
    {"ToSubnormalIsToZero", X(2), SmallestSubnormal, X(1), NoError},
    {"ZeroToPositive", X(0), X(3), X(0), NoError},
    {"MinusZeroToPositive", X(-0.0), X(0.5), X(0), NoError},
    {"ZeroToNegative", X(0), X(-1), X(0), IllegalFunctionCall},
    {"SubnormalBaseIsZero", SmallestSubnormal, X(-1), X(0), IllegalFunctionCall},
    // A negative base needs a whole exponent with 1 <= |e| < 2^64.
    {"NegativeToOne", X(-2), X(1), X(-2), NoError},
    {"NegativeToMinusOne", X(-2), X(-1), X(-0.5), NoError},
    {"NegativeOddPower", X(-2), X(3), X(-8), NoError},
    {"NegativeEvenPower", X(-2), X(2), X(4), NoError},
    {"NegativeOddNegativePower", X(-2), X(-3), X(-0.125), NoError},
    {"NegativeToLargestOdd", X(-1), MakeExtended(UINT64_MAX, 0), X(-1), NoError},
    {"NegativeToLargestEven", X(-1), MakeExtended(UINT64_MAX - 1, 0), X(1), NoError},
    {"NegativeToThird", X(-8), OneThird, X(0), IllegalFunctionCall},
    {"NegativeToHalf", X(-2), X(0.5), X(0), IllegalFunctionCall},
    {"NegativeToTwoAndAHalf", X(-2), X(2.5), X(0), IllegalFunctionCall},
    {"NegativeToMagnitudeBelowOne", X(-2), X(-0.75), X(0), IllegalFunctionCall},
    {"NegativeToTwoToThe64", X(-1), TwoTo(64), X(0), IllegalFunctionCall},
    {"NegativeToMinusTwoToThe64", X(-1), -TwoTo(64), X(0), IllegalFunctionCall},
    // Exact results.
    {"TwoToTen", X(2), X(10), X(1024), NoError},
    {"OneToAnything", X(1), X(-12345.678), X(1), NoError},
    {"LargestPowerOfTwo", X(2), X(16383), TwoTo(16383), NoError},
    {"SmallestSubnormalPowerOfTwo", X(2), X(-16445), SmallestSubnormal, NoError},
    {"HalfToMinusTen", X(0.5), X(-10), X(1024), NoError},
    // The ranges of t = exponent * log2|base|.
    {"BeyondDoubleIsFinite", X(10), X(400), TenTo400, NoError},
    {"BeyondExtendedIsInfinity", X(10), X(5000), Infinity, NoError},
    {"NegativeOddBeyondExtended", X(-10), X(5001), -Infinity, NoError},
    {"JustBelowScaleLimit", X(2), X(32767), Infinity, NoError},
    {"AtScaleLimit", X(2), X(32767.5), X(0), OverflowError},
    {"FarBeyondScaleLimit", X(10), X(100000), X(0), OverflowError},
    {"NegativeExponentBeyondScaleLimit", X(0.5), X(-100000), X(0), OverflowError},
    {"NegativeOddBeyondScaleLimit", X(-2), X(32769), X(0), OverflowError},
    {"FarBelowIsZero", X(10), X(-100000), X(0), NoError},
    {"NegativeOddFarBelowIsZero", X(-2), X(-32769), X(0), NoError},
    {"BelowExtendedIsZero", X(2), X(-32767), X(0), NoError},
};

class PowerOfCases : public testing::TestWithParam<PowerCase> {};

TEST_P(PowerOfCases, ResultOrError) {
  // The row is held by reference, and the operation assigns its result through the capture, so the
  // result is set only when PowerOf returns normally.
  const PowerCase& c = GetParam();
  Extended result;
  EXPECT_EQ(ErrorRaisedBy([&] { result = Power(c.Base, c.Exponent); }), c.Error);
  // After an expected error there is no result to compare.
  if (c.Error != NoError) return;
  // The row is recognized by its expected value, so another row expecting TenTo400 would get the
  // tolerance too. The ratio is near 1 and fits a Double, though both operands lie beyond its
  // range.
  if (Decompose(c.Result) == Decompose(TenTo400)) {
    // Not an exact power: within a few ulps, as the accuracy sweep shows.
    EXPECT_NEAR(StoreRounded<Double>(result / c.Result), 1.0, 1e-15);
  } else {
    // Comparing the parts tells -0 from +0, so (-2)^-32769 must give a positive zero.
    EXPECT_EQ(Decompose(result), Decompose(c.Result));  // the sign included
  }
}

// The names become parts of test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, PowerOfCases, testing::ValuesIn(PowerCases),
                         [](const auto& param) { return std::string(param.param.Name); });

TEST(PowerOf, StoringTheResultRaisesOrNot) {
  // 10^400 is beyond the Double range: the store faults, PowerOf did not.
  EXPECT_EQ(ErrorRaisedBy([] { StoreRounded<Double>(PowerOf(Extended(10), Extended(400))); }), OverflowError);
  // 10^5000 is already an infinity when it reaches the store, and an infinity passes through
  // without an error, unlike the finite 10^400.
  EXPECT_EQ(ErrorRaisedBy([] { StoreRounded<Double>(PowerOf(Extended(10), Extended(5000))); }), NoError);
  EXPECT_EQ(StoreRounded<Double>(PowerOf(Extended(25), Extended(0.5))), 5);
  EXPECT_EQ(StoreRounded<Double>(PowerOf(Extended(4), Extended(0.5))), 2);
  EXPECT_EQ(StoreRounded<Double>(PowerOf(Extended(3), Extended(2))), 9);
  // 2^-1074 is the smallest subnormal Double, so the store must not flush it to zero.
  EXPECT_EQ(StoreRounded<Double>(PowerOf(Extended(2), Extended(-1074))), 0x1p-1074);
}

// Whole powers of small numbers below 2^53, and the square roots of the
// squares, come out exact once stored as a Double.
TEST(PowerOf, WholePowersAndSquareRootsAreExactAsDoubles) {
  for (std::uint64_t base = 1; base <= 2000; ++base) {
    std::uint64_t power = 1;
    // The division tests the next product before it is made: power <= 2^53 / base keeps power *
    // base within 2^53, where a double holds every whole number. Base 2 stops after exponent 53
    // and base 2000 after 4; base 1 never grows, so the limit of 64 ends its loop.
    for (int exponent = 1; exponent <= 64 && power <= (std::uint64_t{1} << 53) / base; ++exponent) {
      power *= base;
      // The signed type is needed for -b below; negating the unsigned base would wrap to a huge
      // positive number.
      auto b = static_cast<Long>(base);
      ASSERT_EQ(StoreRounded<Double>(PowerOf(Extended(b), Extended(Long{exponent}))), static_cast<double>(power))
          << base << "^" << exponent;
      // The sign follows the parity of the exponent: (-3)^3 is -27 and (-3)^2 is 9.
      ASSERT_EQ(StoreRounded<Double>(PowerOf(Extended(-b), Extended(Long{exponent}))),
                (exponent % 2 != 0 ? -1.0 : 1.0) * static_cast<double>(power))
          << "-" << base << "^" << exponent;
    }
    auto square = static_cast<double>(base * base);
    ASSERT_EQ(StoreRounded<Double>(PowerOf(Extended(square), Extended(0.5))), static_cast<double>(base)) << base;
  }
  // 10^22 is the last power of ten a Double holds exactly, since 5^22 is below 2^53 and 5^23 is
  // not. The loop above stops at 10^15 for base 10, so this adds exponent 0 and 16 to 22.
  for (int k = 0; k <= 22; ++k)
    EXPECT_EQ(StoreRounded<Double>(PowerOf(Extended(10), Extended(Long{k}))), std::pow(10.0, k)) << k;
}

// ---------------------------------------------------------------------------
// Long operations.

TEST(LongOperations, RemainderTakesTheDividendsSign) {
  constexpr Long Smallest = std::numeric_limits<Long>::min();
  constexpr Long Largest = std::numeric_limits<Long>::max();
  // The quotient truncates toward zero: -7 = -2 * 3 - 1 leaves -1. Smallest / -1 would be
  // 2147483648, which no Long holds, so a plain C++ % is undefined there, yet the row requires 0
  // without an error.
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
    // A zero divisor raises DivisionByZero even for 0 % 0, whereas the real operator raises
    // OverflowError for 0 / 0.
    EXPECT_EQ(ErrorRaisedBy([&] { remainder = LongRemainder(c.Dividend, c.Divisor); }), c.Error)
        << c.Dividend << " % " << c.Divisor;
    if (c.Error == NoError) {
      EXPECT_EQ(remainder, c.Remainder) << c.Dividend << " % " << c.Divisor;
    }
  }
}

TEST(LongOperations, CompareIsSigned) {
  // Read as unsigned, -1 would exceed 1. In the last row the 32-bit difference wraps to 1, so a
  // comparison by the sign of a subtraction would answer Greater.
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
