// Reading typed numbers: the forms a number may take, where it ends, and the
// exact value it gets, checked against exact rational arithmetic.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>
#include <string>

#include "console/console.h"

namespace {

struct ScanCase {
  const char* Text;
  double Value;
  int End;
  bool IntegerText = false;
  Long LongValue = 0;
  bool TooLarge = false;
};

class ScanNumberForms : public testing::TestWithParam<ScanCase> {};

TEST_P(ScanNumberForms, ValueAndEnd) {
  const ScanCase& c = GetParam();
  ScannedNumber n = ScanNumber(c.Text, 0);
  EXPECT_EQ(n.End, c.End);
  EXPECT_EQ(n.TooLarge, c.TooLarge);
  if (!c.TooLarge) {
    EXPECT_EQ(n.Value, c.Value);
    EXPECT_EQ(std::signbit(n.Value), std::signbit(c.Value));
  }
  EXPECT_EQ(n.IsIntegerText, c.IntegerText);
  if (c.IntegerText) {
    EXPECT_EQ(n.LongValue, c.LongValue);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Decimal, ScanNumberForms,
    testing::Values(
        // Blanks are skipped everywhere, trailing ones included.
        ScanCase{"  12  ", 12, 6, true, 12}, ScanCase{"1 2", 12, 3, true, 12}, ScanCase{"- 5", -5, 3, true, -5},
        ScanCase{"+7", 7, 2, true, 7},
        // No nonzero digit: +0, whatever the sign.
        ScanCase{"-0", 0.0, 2, true, 0}, ScanCase{"-0.0e5", 0.0, 6}, ScanCase{".", 0, 1}, ScanCase{"-", 0, 1, true, 0},
        ScanCase{"", 0, 0, true, 0},
        // The exponent: E or D in either case, a bare letter is exponent 0.
        ScanCase{"1e3", 1000, 3}, ScanCase{"1D3", 1000, 3}, ScanCase{"1d2", 100, 3}, ScanCase{"1E", 1, 2}, ScanCase{"2.5E-1", 0.25, 6},
        ScanCase{"1E+ 2", 100, 5}, ScanCase{"5.", 5, 2},
        // The number ends at the first character that does not fit.
        ScanCase{"12abc", 12, 2, true, 12}, ScanCase{"abc", 0, 0, true, 0}, ScanCase{"1,5", 1, 1, true, 1},
        ScanCase{"1.2.3", 1.2, 3}, ScanCase{"1E5E5", 1e5, 3},
        // Only the first 18 significant digits count, and they do not round.
        ScanCase{"1.0000000000000001111", 1.0, 21}, ScanCase{"0.000000000000000000000000001234", 1.234e-27, 32},
        ScanCase{"123456789012345678999999", 1.23456789012345678e23, 24},
        // The Long value is exact, beyond 18 digits too, within the Long range.
        ScanCase{"2147483647", 2147483647.0, 10, true, INT32_MAX},
        ScanCase{"-2147483648", -2147483648.0, 11, true, INT32_MIN}, ScanCase{"2147483648", 2147483648.0, 10},
        ScanCase{"-000000000000000000000000000012", -12, 31, true, -12},
        // The ends of the Double range.
        ScanCase{"1.7976931348623158E308", DBL_MAX, 22}, ScanCase{"1.79769313486231581E308", 0, 23, false, 0, true},
        ScanCase{"1E309", 0, 5, false, 0, true}, ScanCase{"-1D99999", 0, 8, false, 0, true},
        ScanCase{"4.9406564584124654E-324", 4.9406564584124654e-324, 23}, ScanCase{"1E-400", 0, 6},
        ScanCase{"-1E-99999", -0.0, 9}));

INSTANTIATE_TEST_SUITE_P(
    Radix, ScanNumberForms,
    testing::Values(ScanCase{"&H1F", 31, 4}, ScanCase{"&o17", 15, 4}, ScanCase{"&17", 15, 3},
                    // 16-bit patterns are signed 16-bit numbers unless "&" follows.
                    ScanCase{"&HFFFF", -1, 6}, ScanCase{"&hffff&", 65535, 6}, ScanCase{"&H7FFF", 32767, 6},
                    ScanCase{"&H10000", 65536, 7}, ScanCase{"&HFFFFFFFF", -1, 10},
                    ScanCase{"&H100000000", 0, 11, false, 0, true}, ScanCase{"&H00000000FF", 255, 12},
                    // No blanks inside or after the form; no digit gives 0.
                    ScanCase{" &H1F ", 31, 5}, ScanCase{"&H 1", 0, 2}, ScanCase{"&", 0, 1}, ScanCase{"&8", 0, 1},
                    ScanCase{"&H-5", 0, 2}));

// ---------------------------------------------------------------------------
// Exactness: the scanned Double against a model of the scanning rules in exact
// arithmetic (M exact, each table entry and each product rounded to a 64-bit
// significand, the last rounding to 53 bits).

// m * 2^e with m of exactly `bits` bits (or zero).
struct Binary {
  mpz_class M;
  long E = 0;
  mpq_class Exact() const {
    mpq_class q(M);
    if (E >= 0) {
      mpz_class scale;
      mpz_ui_pow_ui(scale.get_mpz_t(), 2, static_cast<unsigned long>(E));
      q *= scale;
    } else {
      mpz_class scale;
      mpz_ui_pow_ui(scale.get_mpz_t(), 2, static_cast<unsigned long>(-E));
      q /= scale;
    }
    return q;
  }
};

mpz_class PowerOf(unsigned long base, unsigned long exponent) {
  mpz_class result;
  mpz_ui_pow_ui(result.get_mpz_t(), base, exponent);
  return result;
}

// The nearest value with a `bits`-bit significand, ties to even; v > 0.
Binary Nearest(const mpq_class& v, int bits) {
  long e = static_cast<long>(mpz_sizeinbase(v.get_num_mpz_t(), 2)) -
           static_cast<long>(mpz_sizeinbase(v.get_den_mpz_t(), 2)) - bits;
  auto scaled = [&](long exponent) {
    mpq_class s = v;
    if (exponent >= 0) s /= mpq_class(PowerOf(2, static_cast<unsigned long>(exponent)));
    else s *= mpq_class(PowerOf(2, static_cast<unsigned long>(-exponent)));
    return s;
  };
  const mpq_class low(PowerOf(2, static_cast<unsigned long>(bits - 1)));
  while (scaled(e) >= 2 * low) ++e;
  while (scaled(e) < low) --e;
  mpq_class s = scaled(e);
  mpz_class q = s.get_num() / s.get_den();
  mpq_class rest = s - mpq_class(q);
  if (rest > mpq_class(1, 2) || (rest == mpq_class(1, 2) && mpz_odd_p(q.get_mpz_t()))) ++q;
  if (q == 2 * low.get_num()) {
    q /= 2;
    ++e;
  }
  return {q, e};
}

double ToDouble(const Binary& b) { return std::ldexp(b.M.get_d(), static_cast<int>(b.E)); }

// M * 10^P as the scanning rules compute it, rounded to Double.
Binary ModelScan(const mpz_class& m, int p) {
  Binary x = Nearest(mpq_class(m), 64);
  int magnitude = std::abs(p);
  for (unsigned long position = 0; magnitude != 0; ++position, magnitude >>= 3) {
    unsigned long digit = static_cast<unsigned long>(magnitude & 7);
    if (digit == 0) continue;
    mpq_class power(PowerOf(10, digit * (1ul << (3 * position))));
    if (p < 0) power = 1 / power;
    Binary entry = Nearest(power, 64);
    x = Nearest(x.Exact() * entry.Exact(), 64);
  }
  return Nearest(x.Exact(), 53);
}

TEST(ScanNumberExactness, TypedDecimalsFollowTheScalingRules) {
  std::mt19937_64 random(20240601);
  std::uniform_int_distribution<int> digitCount(1, 17), digit(0, 9), power(-300, 290);
  for (int sample = 0; sample < 20000; ++sample) {
    int n = digitCount(random);
    std::string digits(1, static_cast<char>('1' + digit(random) % 9));
    while (static_cast<int>(digits.size()) < n) digits += static_cast<char>('0' + digit(random));
    int point = std::uniform_int_distribution<int>(0, n)(random);
    int q = power(random);
    std::string text = digits.substr(0, static_cast<std::size_t>(point)) + "." +
                       digits.substr(static_cast<std::size_t>(point)) + "E" + std::to_string(q);

    // The typed value is D * 10^(q - (n - point)) = M * 10^P with M of 18 digits.
    mpz_class d(digits);
    int p = q - (n - point) - (18 - n);
    Binary model = ModelScan(d * PowerOf(10, static_cast<unsigned long>(18 - n)), p);
    ScannedNumber scanned = ScanNumber(text, 0);
    ASSERT_FALSE(scanned.TooLarge) << text;
    ASSERT_EQ(scanned.Value, ToDouble(model)) << text;

    // Where the rules differ from correct rounding, the exact value lies
    // within 0.003 ulp of the midpoint between the two Doubles.
    mpq_class exact = mpq_class(d) * (q - (n - point) >= 0
                                          ? mpq_class(PowerOf(10, static_cast<unsigned long>(q - (n - point))))
                                          : 1 / mpq_class(PowerOf(10, static_cast<unsigned long>(n - point - q))));
    Binary correct = Nearest(exact, 53);
    if (ToDouble(correct) != scanned.Value) {
      mpq_class midpoint = (correct.Exact() + model.Exact()) / 2;
      mpq_class ulp = abs(correct.Exact() - model.Exact());
      EXPECT_LT(abs(exact - midpoint) / ulp, mpq_class(3, 1000)) << text;
    }
  }
}

}  // namespace
