// Reading typed numbers: the scanned Double against a model of the scanning
// rules in exact arithmetic (M exact, each table entry and each product
// rounded to a 64-bit significand, the last rounding to 53 bits).
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "console/console.h"
#include "console/input_statement.h"

namespace {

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
    if (exponent >= 0)
      s /= mpq_class(PowerOf(2, static_cast<unsigned long>(exponent)));
    else
      s *= mpq_class(PowerOf(2, static_cast<unsigned long>(-exponent)));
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
    mpq_class exact =
        mpq_class(d) * (q - (n - point) >= 0 ? mpq_class(PowerOf(10, static_cast<unsigned long>(q - (n - point))))
                                             : 1 / mpq_class(PowerOf(10, static_cast<unsigned long>(n - point - q))));
    Binary correct = Nearest(exact, 53);
    if (ToDouble(correct) != scanned.Value) {
      mpq_class midpoint = (correct.Exact() + model.Exact()) / 2;
      mpq_class ulp = abs(correct.Exact() - model.Exact());
      EXPECT_LT(abs(exact - midpoint) / ulp, mpq_class(3, 1000)) << text;
    }
  }
}

// The forms people type, whole numbers among them (read without scaling,
// since a Double holds them exactly) and runs of digits long enough to be
// read eight at a time: the same bits as the scaling rules give.
TEST(ScanNumberExactness, EverydayFormsFollowTheScalingRules) {
  std::mt19937_64 random(20240602);
  std::uniform_int_distribution<int> digitCount(1, 20), digit(0, 9), power(-25, 25);
  const char letters[] = {'E', 'e', 'D', 'd'};
  for (int sample = 0; sample < 40000; ++sample) {
    int n = digitCount(random);
    std::string digits(1, static_cast<char>('1' + digit(random) % 9));
    while (static_cast<int>(digits.size()) < n) digits += static_cast<char>('0' + digit(random));
    int point = random() % 3 == 0 ? n : std::uniform_int_distribution<int>(0, n)(random);
    int zeros = point == 0 ? static_cast<int>(random() % 4) : 0;  // .000ddd
    int q = random() % 2 == 0 ? power(random) : 0;
    bool negative = random() % 4 == 0;
    std::string text = std::string(negative ? "-" : "") + std::string(random() % 5 == 0 ? "00" : "") +
                       digits.substr(0, static_cast<std::size_t>(point));
    if (point < n || random() % 4 == 0)
      text += "." + std::string(static_cast<std::size_t>(zeros), '0') + digits.substr(static_cast<std::size_t>(point));
    if (q != 0 || random() % 8 == 0) text += letters[random() % 4] + std::to_string(q);

    // The first 18 digits, padded to 18: M * 10^P with P = q - f + (n - 18)
    // for the f digits after the point.
    int f = zeros + n - point;
    mpz_class m(n > 18 ? digits.substr(0, 18) : digits + std::string(static_cast<std::size_t>(18 - n), '0'));
    Binary model = ModelScan(m, q - f + (n - 18));
    double expected = negative ? -ToDouble(model) : ToDouble(model);
    ScannedNumber scanned = ScanNumber(text, 0);
    ASSERT_FALSE(scanned.TooLarge) << text;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(scanned.Value), std::bit_cast<std::uint64_t>(expected)) << text;
    ASSERT_EQ(scanned.End, static_cast<int>(text.size())) << text;
  }
  // Whole numbers of 16 to 18 digits halfway between two Doubles: no longer
  // exact in a Double, so they are scaled like every other number, and the
  // scaling, not the tie rule, decides them.
  for (int sample = 0; sample < 4000; ++sample) {
    int e = 53 + static_cast<int>(random() % 7);  // 2^53 .. 2^60
    std::uint64_t half = std::uint64_t{1} << (e - 53);
    std::uint64_t x = ((random() >> (64 - 52)) | std::uint64_t{1} << 52) << (e - 52) | half;
    if (x >= 1000000000000000000) continue;
    std::string text = std::to_string(x);
    int n = static_cast<int>(text.size());
    Binary model = ModelScan(mpz_class(text + std::string(static_cast<std::size_t>(18 - n), '0')), n - 18);
    ASSERT_EQ(ScanNumber(text, 0).Value, ToDouble(model)) << text;
  }
}

// Whole digit strings with an exponent that puts M * 10^P at every power
// from below to above the reach of the short scaling (|P| <= 63) and of the
// whole numbers a Double holds exactly (at most 15 digits): the same bits as
// the scaling rules give on either side.
TEST(ScanNumberExactness, PowersAtTheEdgesOfTheShortPathsFollowTheScalingRules) {
  std::mt19937_64 random(20240603);
  for (int p = -80; p <= 80; ++p) {
    for (int sample = 0; sample < 60; ++sample) {
      const int n = 1 + static_cast<int>(random() % 18);
      std::string digits(1, static_cast<char>('1' + random() % 9));
      while (static_cast<int>(digits.size()) < n) digits += static_cast<char>('0' + random() % 10);
      // The typed value is D * 10^q = M * 10^(q - (18 - n)).
      const int q = p + 18 - n;
      const std::string text = digits + "e" + std::to_string(q);
      const Binary model = ModelScan(mpz_class(digits + std::string(static_cast<std::size_t>(18 - n), '0')), p);
      const ScannedNumber scanned = ScanNumber(text, 0);
      ASSERT_EQ(std::bit_cast<std::uint64_t>(scanned.Value), std::bit_cast<std::uint64_t>(ToDouble(model))) << text;
      ASSERT_EQ(scanned.End, static_cast<int>(text.size())) << text;
    }
  }
}

}  // namespace
