// The numeric model: the checked operators, the stores to Single and Double,
// the conversion to Long, the exact comparison and the parts of a value.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "numeric/numeric.h"
#include "tests/unit/extended_values.h"
#include "tests/unit/raised_error.h"

namespace {

struct ModelCase {
  const char* Name;
  std::function<Extended()> Operation;
  Extended Result;  // checked only when no error is expected
  ErrorNumber Error;
};

// Half an ulp above the largest finite Single and Double: a tie that rounds
// to even, away from the largest finite value.
constexpr Double SingleTie = 0x1.ffffffp127;
const Extended DoubleTie = MakeExtended((std::uint64_t{1} << 54) - 1, 970);
// The Extended values nearest 10^200 and 10^400: the square of the first
// rounds to the second.
const Extended TenTo200 = MakeExtended(0xA738C6BEBB12D16D, 601);
const Extended TenTo400 = MakeExtended(0xDA763FC8CB9FF9E6, 1265);

const ModelCase ModelCases[] = {
    // The operators.
    {"FiveOverZero", [] { return X(5) / X(0); }, X(0), DivisionByZero},
    {"MinusFiveOverZero", [] { return X(-5) / X(0); }, X(0), DivisionByZero},
    {"ZeroOverZero", [] { return X(0) / X(0); }, X(0), OverflowError},
    {"ProductBeyondRange", [] { return Opaque(LargestExtended) * X(2); }, X(0), OverflowError},
    {"SumBeyondRange", [] { return Opaque(LargestExtended) + LargestExtended; }, X(0), OverflowError},
    {"DifferenceBeyondRange", [] { return Opaque(-LargestExtended) - LargestExtended; }, X(0), OverflowError},
    {"InfinityMinusInfinity", [] { return Opaque(Infinity) - Infinity; }, X(0), OverflowError},
    {"NaNOperand", [] { return Opaque(NaN) + X(1); }, X(0), OverflowError},
    {"InfinityPassesThrough", [] { return Opaque(Infinity) + X(1); }, Infinity, NoError},
    {"InfinityOverZeroPasses", [] { return Opaque(Infinity) / X(0); }, Infinity, NoError},
    {"UnderflowIsSilent", [] { return TwoTo(-9000) * TwoTo(-9000); }, X(0), NoError},
    {"BeyondDoubleInsideExtended", [] { return Opaque(TenTo200) * TenTo200; }, TenTo400, NoError},
    // Stores to Single.
    {"SingleTieToEven", [] { return Extended(StoreRounded<Single>(X(16777216) + X(1))); }, X(16777216), NoError},
    {"SingleLargest", [] { return Extended(StoreRounded<Single>(X(0x1.fffffep127))); }, X(0x1.fffffep127), NoError},
    {"SingleJustBelowTie", [] { return Extended(StoreRounded<Single>(X(SingleTie) - X(0x1p64))); }, X(0x1.fffffep127),
     NoError},
    {"SingleTieOverflows", [] { return Extended(StoreRounded<Single>(X(SingleTie))); }, X(0), OverflowError},
    {"SingleNegativeOverflow", [] { return Extended(StoreRounded<Single>(X(-1e39))); }, X(0), OverflowError},
    {"SingleSubnormal", [] { return Extended(StoreRounded<Single>(X(0x1p-140))); }, X(0x1p-140), NoError},
    {"SingleBelowSubnormals", [] { return Extended(StoreRounded<Single>(X(0x1p-160))); }, X(0), NoError},
    {"SingleInfinity", [] { return Extended(StoreRounded<Single>(-Infinity)); }, -Infinity, NoError},
    {"SingleNaN", [] { return Extended(StoreRounded<Single>(Opaque(NaN))); }, X(0), OverflowError},
    // Stores to Double.
    {"DoubleLargest", [] { return Extended(StoreRounded<Double>(X(0x1.fffffffffffffp1023))); },
     X(0x1.fffffffffffffp1023), NoError},
    {"DoubleTieOverflows", [] { return Extended(StoreRounded<Double>(Opaque(DoubleTie))); }, X(0), OverflowError},
    {"DoubleFromBeyondRange", [] { return Extended(StoreRounded<Double>(Opaque(TenTo400))); }, X(0), OverflowError},
    {"DoubleSubnormal", [] { return Extended(StoreRounded<Double>(X(0x1p-1074))); }, X(0x1p-1074), NoError},
    {"DoubleHalfSmallestToZero", [] { return Extended(StoreRounded<Double>(TwoTo(-1075))); }, X(0), NoError},
    {"DoubleInfinity", [] { return Extended(StoreRounded<Double>(Opaque(Infinity))); }, Infinity, NoError},
    {"DoubleNaN", [] { return Extended(StoreRounded<Double>(Opaque(NaN))); }, X(0), OverflowError},
    // Conversions to Long: ties to even, and the ends of the range.
    {"LongTwoAndAHalf", [] { return Extended(RealToLong(X(2.5))); }, X(2), NoError},
    {"LongThreeAndAHalf", [] { return Extended(RealToLong(X(3.5))); }, X(4), NoError},
    {"LongMinusTwoAndAHalf", [] { return Extended(RealToLong(X(-2.5))); }, X(-2), NoError},
    {"LongMinusHalf", [] { return Extended(RealToLong(X(-0.5))); }, X(0), NoError},
    {"LongNearest", [] { return Extended(RealToLong(X(-7.6))); }, X(-8), NoError},
    {"LongLargest", [] { return Extended(RealToLong(X(2147483647.4))); }, X(2147483647), NoError},
    {"LongLargestTieOverflows", [] { return Extended(RealToLong(X(2147483647.5))); }, X(0), OverflowError},
    {"LongSmallestTieStays", [] { return Extended(RealToLong(X(-2147483648.5))); }, X(-2147483648.0), NoError},
    {"LongBelowSmallest", [] { return Extended(RealToLong(X(-2147483649.0))); }, X(0), OverflowError},
    {"LongHuge", [] { return Extended(RealToLong(X(1e30))); }, X(0), OverflowError},
    {"LongIndefiniteLookalike", [] { return Extended(RealToLong(X(-0x1p63))); }, X(0), OverflowError},
    {"LongNaN", [] { return Extended(RealToLong(Opaque(NaN))); }, X(0), OverflowError},
};

class NumericModel : public testing::TestWithParam<ModelCase> {};

TEST_P(NumericModel, ResultOrError) {
  const ModelCase& c = GetParam();
  Extended result;
  EXPECT_EQ(ErrorRaisedBy([&] { result = c.Operation(); }), c.Error);
  if (c.Error == NoError) {
    EXPECT_EQ(Decompose(result), Decompose(c.Result));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, NumericModel, testing::ValuesIn(ModelCases),
                         [](const auto& param) { return std::string(param.param.Name); });

TEST(NumericModel, CompareRealIsExact) {
  struct {
    Extended A, B;
    Ordering Expected;
  } const cases[] = {
      {Extended(0.0), Extended(-0.0), Equal},
      {Extended(0.1f), Extended(0.1), Greater},  // the Single is the larger
      {Extended(0.1), Extended(0.1f), Less},
      {Extended(Long{-2147483647 - 1}), Extended(-2147483648.0), Equal},
      {X(1), MakeExtended(0x8000000000000001, -63), Less},
      {-Infinity, -LargestExtended, Less},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CompareReal(c.A, c.B), c.Expected) << testing::PrintToString(c.A) << " " << testing::PrintToString(c.B);
}

TEST(NumericModel, DecomposeReadsTheLayout) {
  struct {
    Extended Value;
    bool Negative;
    int Exponent;
    std::uint64_t Significand;
  } const cases[] = {
      {X(1), false, 0, 0x8000000000000000},
      {X(-0.75), true, -1, 0xC000000000000000},
      {LargestExtended, false, 16383, 0xFFFFFFFFFFFFFFFF},
      {SmallestSubnormal, false, -16382, 1},
      {X(-0.0), true, -16382, 0},
      {-Infinity, true, 16384, 0x8000000000000000},
  };
  for (const auto& c : cases) {
    ExtendedParts parts = Decompose(Opaque(c.Value));
    EXPECT_EQ(parts.Negative, c.Negative) << c.Exponent;
    EXPECT_EQ(parts.Exponent, c.Exponent) << c.Exponent;
    EXPECT_EQ(parts.Significand, c.Significand) << c.Exponent;
  }
}

TEST(NumericModel, InitNumericsRoundsToNearestInFullPrecision) {
#if defined(__x86_64__)
  // Start the x87 unit from 53-bit precision and rounding toward zero
  // (control word 0x0E7F), which both results below would show.
  std::uint16_t wrong = 0x0E7F;
  asm volatile("fldcw %0" : : "m"(wrong));
#endif
  InitNumerics();
  // 1 + 2^-64 is a tie between 1 and the next value up: to even gives 1, and
  // 1 + 3 * 2^-64 rounds up to 1 + 2^-62, which a 53-bit precision would lose.
  EXPECT_EQ(Decompose(X(1) + TwoTo(-64)), Decompose(X(1)));
  EXPECT_EQ(Decompose(X(1) + MakeExtended(3, -64)), Decompose(MakeExtended((std::uint64_t{1} << 62) + 1, -62)));
  EXPECT_EQ(RealToLong(X(0.5)), 0);
}

}  // namespace
