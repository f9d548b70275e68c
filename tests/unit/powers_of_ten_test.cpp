// The powers of ten, checked against exact rational arithmetic.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "numeric/numeric.h"
#include "tests/unit/extended_values.h"
#include "tests/unit/raised_error.h"

namespace {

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
  EXPECT_EQ(Decompose(ScaleByPowerOfTen(X(-3), 2)), Decompose(X(-300)));
  EXPECT_EQ(Decompose(ScaleByPowerOfTen(X(1234), -1)), Decompose(MakeExtended(0xF6CCCCCCCCCCCCCD, -57)));
}

TEST(PowersOfTen, ScalingOverflowsAndUnderflowsWithoutFault) {
  EXPECT_EQ(ErrorRaisedBy([] {
              // The Extended values nearest 10^4900 and 10^-4900.
              EXPECT_EQ(Decompose(ScaleByPowerOfTen(MakeExtended(0xAE9204275937A4C1, 16214), LargestScalePower)),
                        Decompose(Infinity));
              EXPECT_EQ(Decompose(ScaleByPowerOfTen(MakeExtended(0xBBB4DF56BAF62972, -16341), -LargestScalePower)),
                        Decompose(X(0)));
            }),
            NoError);
}

// A factor of the short scaling as the value it stands for.
Extended FactorValue(const numeric_detail::ShortFactor& factor) {
#if QUORB_EXTENDED_SOFTWARE
  return numeric_detail::Access::Make(factor);
#else
  return numeric_detail::Access::Make(static_cast<long double>(factor.Head) + factor.Tail);
#endif
}

TEST(PowersOfTen, ShortScalingRowsHoldTheEntriesOfTheScaling) {
  for (int p = -ShortScalePower; p <= ShortScalePower; ++p) {
    const numeric_detail::ShortScaleRow& row = numeric_detail::ShortScaleRows.Rows[p + ShortScalePower];
    const int ones = std::abs(p) % 8, eights = std::abs(p) / 8;
    EXPECT_EQ(Decompose(FactorValue(row.Ones)), Decompose(ones == 0 ? X(1) : PowerOfTenEntry(ones, 0, p < 0))) << p;
    EXPECT_EQ(Decompose(FactorValue(row.Eights)), Decompose(eights == 0 ? X(1) : PowerOfTenEntry(eights, 1, p < 0)))
        << p;
  }
}

// The short paths against the scaling and the store they stand for, bit for
// bit: whole numbers of every length up to 63 bits, the ends of the ranges
// and every power the short scaling takes, both signs.
TEST(PowersOfTen, ShortPathsGiveTheBitsOfTheScalingAndTheStore) {
  std::mt19937_64 random(63);
  std::vector<std::uint64_t> wholes = {1,
                                       2,
                                       3,
                                       5,
                                       10,
                                       99999999999999999,
                                       100000000000000000,
                                       999999999999999999,
                                       (std::uint64_t{1} << 53) - 1,
                                       std::uint64_t{1} << 53,
                                       (std::uint64_t{1} << 63) - 1};
  for (int bits = 1; bits <= 63; ++bits) {
    for (int sample = 0; sample < 24; ++sample)
      wholes.push_back((random() >> (64 - bits)) | std::uint64_t{1} << (bits - 1));
  }
  auto bitsOf = [](Double value) { return std::bit_cast<std::uint64_t>(value); };
  for (std::uint64_t whole : wholes) {
    for (bool negative : {false, true}) {
      const Extended x = negative ? -MakeExtended(whole, 0) : MakeExtended(whole, 0);
      for (int p = -ShortScalePower; p <= ShortScalePower; ++p) {
        ASSERT_EQ(bitsOf(ScaledToDouble(negative, whole, p)), bitsOf(StoreRounded<Double>(ScaleByPowerOfTen(x, p))))
            << (negative ? "-" : "") << whole << " * 10^" << p;
      }
      if (whole < std::uint64_t{1} << 53) {
        ASSERT_EQ(bitsOf(WholeToDouble(negative, whole)), bitsOf(StoreRounded<Double>(x))) << whole;
      }
    }
  }
}

}  // namespace
