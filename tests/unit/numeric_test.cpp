// The numeric model: the checked operators, the stores to Single and Double,
// the conversion to Long, the exact comparison, the parts of a value and the
// powers of ten (checked against exact rational arithmetic).
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>

#include "numeric/numeric.h"
#include "tests/unit/raised_error.h"

namespace {

// Operands pass through a volatile so that no expression is folded at
// compile time.
long double Opaque(long double x) {
  volatile long double v = x;
  return v;
}
Extended X(long double x) { return Extended::FromRaw(Opaque(x)); }

constexpr long double Infinity = std::numeric_limits<long double>::infinity();
constexpr long double NaN = std::numeric_limits<long double>::quiet_NaN();
constexpr long double LargestExtended = std::numeric_limits<long double>::max();

struct ModelCase {
  const char* Name;
  std::function<long double()> Operation;
  long double Result;  // checked only when no error is expected
  ErrorNumber Error;
};

// Half an ulp above the largest finite Single and Double: a tie that rounds
// to even, away from the largest finite value.
constexpr long double SingleTie = 0x1.ffffffp127L;
constexpr long double DoubleTie = 0x1.fffffffffffff8p1023L;

const ModelCase ModelCases[] = {
    // The operators.
    {"FiveOverZero", [] { return (X(5) / X(0)).Raw(); }, 0, DivisionByZero},
    {"MinusFiveOverZero", [] { return (X(-5) / X(0)).Raw(); }, 0, DivisionByZero},
    {"ZeroOverZero", [] { return (X(0) / X(0)).Raw(); }, 0, OverflowError},
    {"ProductBeyondRange", [] { return (X(LargestExtended) * X(2)).Raw(); }, 0, OverflowError},
    {"SumBeyondRange", [] { return (X(LargestExtended) + X(LargestExtended)).Raw(); }, 0, OverflowError},
    {"DifferenceBeyondRange", [] { return (X(-LargestExtended) - X(LargestExtended)).Raw(); }, 0,
     OverflowError},
    {"InfinityMinusInfinity", [] { return (X(Infinity) - X(Infinity)).Raw(); }, 0, OverflowError},
    {"NaNOperand", [] { return (X(NaN) + X(1)).Raw(); }, 0, OverflowError},
    {"InfinityPassesThrough", [] { return (X(Infinity) + X(1)).Raw(); }, Infinity, NoError},
    {"InfinityOverZeroPasses", [] { return (X(Infinity) / X(0)).Raw(); }, Infinity, NoError},
    {"UnderflowIsSilent", [] { return (X(0x1p-9000L) * X(0x1p-9000L)).Raw(); }, 0, NoError},
    {"BeyondDoubleInsideExtended", [] { return (X(1e200L) * X(1e200L)).Raw(); }, 1e400L, NoError},
    // Stores to Single.
    {"SingleTieToEven", [] { return StoreRounded<Single>(X(16777216) + X(1)); }, 16777216, NoError},
    {"SingleLargest", [] { return StoreRounded<Single>(X(0x1.fffffep127L)); }, 0x1.fffffep127L, NoError},
    {"SingleJustBelowTie", [] { return StoreRounded<Single>(X(SingleTie - 0x1p64L)); }, 0x1.fffffep127L,
     NoError},
    {"SingleTieOverflows", [] { return StoreRounded<Single>(X(SingleTie)); }, 0, OverflowError},
    {"SingleNegativeOverflow", [] { return StoreRounded<Single>(X(-1e39L)); }, 0, OverflowError},
    {"SingleSubnormal", [] { return StoreRounded<Single>(X(0x1p-140L)); }, 0x1p-140L, NoError},
    {"SingleBelowSubnormals", [] { return StoreRounded<Single>(X(0x1p-160L)); }, 0, NoError},
    {"SingleInfinity", [] { return StoreRounded<Single>(X(-Infinity)); }, -Infinity, NoError},
    {"SingleNaN", [] { return StoreRounded<Single>(X(NaN)); }, 0, OverflowError},
    // Stores to Double.
    {"DoubleLargest", [] { return StoreRounded<Double>(X(0x1.fffffffffffffp1023L)); },
     0x1.fffffffffffffp1023L, NoError},
    {"DoubleTieOverflows", [] { return StoreRounded<Double>(X(DoubleTie)); }, 0, OverflowError},
    {"DoubleFromBeyondRange", [] { return StoreRounded<Double>(X(1e400L)); }, 0, OverflowError},
    {"DoubleSubnormal", [] { return StoreRounded<Double>(X(0x1p-1074L)); }, 0x1p-1074L, NoError},
    {"DoubleHalfSmallestToZero", [] { return StoreRounded<Double>(X(0x1p-1075L)); }, 0, NoError},
    {"DoubleInfinity", [] { return StoreRounded<Double>(X(Infinity)); }, Infinity, NoError},
    {"DoubleNaN", [] { return StoreRounded<Double>(X(NaN)); }, 0, OverflowError},
    // Conversions to Long: ties to even, and the ends of the range.
    {"LongTwoAndAHalf", [] { return RealToLong(X(2.5L)); }, 2, NoError},
    {"LongThreeAndAHalf", [] { return RealToLong(X(3.5L)); }, 4, NoError},
    {"LongMinusTwoAndAHalf", [] { return RealToLong(X(-2.5L)); }, -2, NoError},
    {"LongMinusHalf", [] { return RealToLong(X(-0.5L)); }, 0, NoError},
    {"LongNearest", [] { return RealToLong(X(-7.6L)); }, -8, NoError},
    {"LongLargest", [] { return RealToLong(X(2147483647.4L)); }, 2147483647, NoError},
    {"LongLargestTieOverflows", [] { return RealToLong(X(2147483647.5L)); }, 0, OverflowError},
    {"LongSmallestTieStays", [] { return RealToLong(X(-2147483648.5L)); }, -2147483648.0L, NoError},
    {"LongBelowSmallest", [] { return RealToLong(X(-2147483649.0L)); }, 0, OverflowError},
    {"LongHuge", [] { return RealToLong(X(1e30L)); }, 0, OverflowError},
    {"LongIndefiniteLookalike", [] { return RealToLong(X(-0x1p63L)); }, 0, OverflowError},
    {"LongNaN", [] { return RealToLong(X(NaN)); }, 0, OverflowError},
};

class NumericModel : public testing::TestWithParam<ModelCase> {};

TEST_P(NumericModel, ResultOrError) {
  const ModelCase& c = GetParam();
  long double result = 0;
  EXPECT_EQ(ErrorRaisedBy([&] { result = c.Operation(); }), c.Error);
  if (c.Error == NoError) {
    EXPECT_EQ(result, c.Result);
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
      {X(1), X(1 + 0x1p-63L), Less},
      {X(-Infinity), X(-LargestExtended), Less},
  };
  for (const auto& c : cases) EXPECT_EQ(CompareReal(c.A, c.B), c.Expected) << c.A.Raw() << " " << c.B.Raw();
}

TEST(NumericModel, DecomposeReadsTheLayout) {
  struct {
    long double Value;
    bool Negative;
    int Exponent;
    std::uint64_t Significand;
  } const cases[] = {
      {1, false, 0, 0x8000000000000000},
      {-0.75L, true, -1, 0xC000000000000000},
      {0x1.fffffffffffffffep16383L, false, 16383, 0xFFFFFFFFFFFFFFFF},
      {0x1p-16445L, false, -16382, 1},  // the smallest subnormal
      {-0.0L, true, -16382, 0},
  };
  for (const auto& c : cases) {
    ExtendedParts parts = Decompose(X(c.Value));
    EXPECT_EQ(parts.Negative, c.Negative) << c.Value;
    EXPECT_EQ(parts.Exponent, c.Exponent) << c.Value;
    EXPECT_EQ(parts.Significand, c.Significand) << c.Value;
  }
}

TEST(NumericModel, InitNumericsRoundsToNearestInFullPrecision) {
  // Start from 53-bit precision and rounding toward zero (x87 control word
  // 0x0E7F), which both results below would show.
  std::uint16_t wrong = 0x0E7F;
  asm volatile("fldcw %0" : : "m"(wrong));
  InitNumerics();
  // 1 + 2^-64 is a tie between 1 and the next value up: to even gives 1, and
  // 1 + 3 * 2^-64 rounds up to 1 + 2^-62, which a 53-bit precision would lose.
  EXPECT_EQ((X(1) + X(0x1p-64L)).Raw(), 1.0L);
  EXPECT_EQ((X(1) + X(0x3p-64L)).Raw(), 1 + 0x1p-62L);
  EXPECT_EQ(RealToLong(X(0.5L)), 0);
}

// ---------------------------------------------------------------------------
// Powers of ten.

mpq_class ExactValue(Extended x) {
  ExtendedParts parts = Decompose(x);
  mpz_class significand;
  mpz_import(significand.get_mpz_t(), 1, 1, sizeof parts.Significand, 0, 0, &parts.Significand);
  mpq_class value(significand);
  int shift = parts.Exponent - 63;
  mpz_class scale = 1;
  mpz_mul_2exp(scale.get_mpz_t(), scale.get_mpz_t(), static_cast<mp_bitcnt_t>(shift < 0 ? -shift : shift));
  if (shift < 0)
    value /= scale;
  else
    value *= scale;
  value.canonicalize();
  return parts.Negative ? mpq_class(-value) : value;
}

mpq_class ExactPowerOfTen(int p) {
  mpz_class power;
  mpz_ui_pow_ui(power.get_mpz_t(), 10, static_cast<unsigned long>(p < 0 ? -p : p));
  return p < 0 ? mpq_class(mpz_class(1), power) : mpq_class(power);
}

// The error of `x` against `exact`, in units of the last place of x.
mpq_class UlpsFrom(Extended x, const mpq_class& exact) {
  mpq_class ulps = abs(ExactValue(x) - exact);
  int shift = Decompose(x).Exponent - 63;
  if (shift < 0)
    mpz_mul_2exp(ulps.get_num_mpz_t(), ulps.get_num_mpz_t(), static_cast<mp_bitcnt_t>(-shift));
  else
    mpz_mul_2exp(ulps.get_den_mpz_t(), ulps.get_den_mpz_t(), static_cast<mp_bitcnt_t>(shift));
  ulps.canonicalize();
  return ulps;
}

TEST(PowersOfTen, EveryEntryIsTheNearestExtended) {
  const int digitsAt[] = {7, 7, 5};
  for (int position = 0; position < 3; ++position) {
    for (int digit = 1; digit <= digitsAt[position]; ++digit) {
      int power = digit * (1 << (3 * position));
      for (int p : {power, -power}) {
        Extended entry = PowerOfTenEntry(digit, position, p < 0);
        // No power of ten but 1 is a power of two, so no entry sits at the
        // bottom of its binade, where the ulp below is half as large.
        ASSERT_NE(Decompose(entry).Significand, 0x8000000000000000) << p;
        // Strictly within half an ulp: 10^p is never halfway between two
        // 64-bit values (up to 10^27 it is exact, beyond it has too many bits).
        mpq_class ulps = UlpsFrom(entry, ExactPowerOfTen(p));
        EXPECT_LT(ulps, mpq_class(1, 2)) << "10^" << p << ": " << ulps.get_d() << " ulp";
      }
    }
  }
}

TEST(PowersOfTen, ScalingIsExactWhileThePowerIsAndCloseBeyond) {
  for (int p = 0; p <= 27; ++p) EXPECT_EQ(ExactValue(ScaleByPowerOfTen(X(1), p)), ExactPowerOfTen(p)) << p;
  // With at most three nonzero octal digits, 1 * 10^p meets at most three
  // entries and two roundings of products: within 2.5 ulps.
  for (int p = -LargestScalePower; p <= LargestScalePower; ++p) {
    mpq_class ulps = UlpsFrom(ScaleByPowerOfTen(X(1), p), ExactPowerOfTen(p));
    EXPECT_LE(ulps, mpq_class(5, 2)) << "10^" << p << ": " << ulps.get_d() << " ulp";
  }
  // A value other than 1, and a negative one, scale the same way.
  EXPECT_EQ(ScaleByPowerOfTen(X(-3), 2).Raw(), -300);
  EXPECT_EQ(ScaleByPowerOfTen(X(1234), -1).Raw(), 1234 * 1e-1L);
}

TEST(PowersOfTen, ScalingOverflowsAndUnderflowsWithoutFault) {
  EXPECT_EQ(ErrorRaisedBy([] {
              EXPECT_EQ(ScaleByPowerOfTen(X(1e4900L), LargestScalePower).Raw(), Infinity);
              EXPECT_EQ(ScaleByPowerOfTen(X(1e-4900L), -LargestScalePower).Raw(), 0);
            }),
            NoError);
}

}  // namespace
