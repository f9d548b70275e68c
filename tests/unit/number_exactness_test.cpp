// The digits of the number text against a model in exact integer
// arithmetic.  The model takes nothing from the code under test: it builds
// its own table of powers of ten (each the 64-bit-significand value nearest
// the exact power), rounds every product to 64 bits to nearest even, adds the
// bias exactly and truncates to sixteen digits, then cuts, trims and lays the
// digits out with plain string operations.
//
// The scaling is entered with an estimate of k that may be one too small, in
// which case the product is multiplied once more by the nearest value of 0.1.
// The two routes round differently, so the model computes both and accepts
// the text of either route that ends in a valid fraction.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/number_text.h"

namespace {

// M * 2^E.
struct Dyadic {
  mpz_class M;
  long E;
};

long BitLength(const mpz_class& m) { return static_cast<long>(mpz_sizeinbase(m.get_mpz_t(), 2)); }

// To a 64-bit significand, to nearest, ties to even.
Dyadic Round64(mpz_class m, long e) {
  long excess = BitLength(m) - 64;
  if (excess <= 0) return {m, e};
  mpz_class kept = m >> static_cast<mp_bitcnt_t>(excess);
  mpz_class rest = m - (kept << static_cast<mp_bitcnt_t>(excess));
  mpz_class half = mpz_class(1) << static_cast<mp_bitcnt_t>(excess - 1);
  if (rest > half || (rest == half && mpz_odd_p(kept.get_mpz_t()))) ++kept;
  return {kept, e + excess};  // a carry to 2^64 is still exact at 65 bits
}

Dyadic Multiply(const Dyadic& a, const Dyadic& b) { return Round64(a.M * b.M, a.E + b.E); }

mpz_class PowerOfTen(unsigned long n) {
  mpz_class p;
  mpz_ui_pow_ui(p.get_mpz_t(), 10, n);
  return p;
}

// The 64-bit-significand value nearest 10^n or 10^-n.
Dyadic TableEntry(unsigned long n, bool reciprocal) {
  mpz_class power = PowerOfTen(n);
  if (!reciprocal) return Round64(power, 0);
  long s = BitLength(power) + 63;  // 2^s / 10^n lies in [2^63, 2^64)
  mpz_class numerator = mpz_class(1) << static_cast<mp_bitcnt_t>(s);
  mpz_class quotient = numerator / power;
  mpz_class rest = numerator - quotient * power;
  if (2 * rest > power) ++quotient;  // no ties: 10^n is no power of two
  return {quotient, -s};
}

// x * 10^p, one rounded product per nonzero base-8 digit of |p|, lowest first.
Dyadic Scale(Dyadic x, int p) {
  bool reciprocal = p < 0;
  unsigned long magnitude = static_cast<unsigned long>(reciprocal ? -p : p);
  unsigned long weight = 1;
  for (; magnitude != 0; magnitude >>= 3, weight *= 8) {
    unsigned long digit = magnitude & 7;
    if (digit != 0) x = Multiply(x, TableEntry(digit * weight, reciprocal));
  }
  return x;
}

// Sign of a * 2^64 - (2^64 - 922), for a value a = M * 2^E.
int CompareWithOneMinusBias(const Dyadic& a) {
  mpz_class limit = (mpz_class(1) << 64) - 922;
  long shift = a.E + 64;
  mpz_class left = a.M, right = limit;
  if (shift >= 0)
    left <<= static_cast<mp_bitcnt_t>(shift);
  else
    right <<= static_cast<mp_bitcnt_t>(-shift);
  return cmp(left, right);
}

struct Route {
  bool Valid = false;
  std::string Digits;  // d1..d16
  int K = 0;
};

Route Digits(const Dyadic& magnitude, int estimate) {
  Route route;
  route.K = estimate;
  Dyadic f = Scale(magnitude, -estimate);
  if (CompareWithOneMinusBias(f) >= 0) {
    f = Multiply(f, TableEntry(1, true));
    ++route.K;
  }
  Dyadic tenF{f.M * 10, f.E};
  if (CompareWithOneMinusBias(f) >= 0 || CompareWithOneMinusBias(tenF) < 0) return route;
  // (f + 922 * 2^-64) * 10^16, truncated; f >= 1/16, so f * 2^68 is whole.
  EXPECT_GE(f.E, -68);
  mpz_class g = (f.M << static_cast<mp_bitcnt_t>(f.E + 68)) + (mpz_class(922) << 4);
  mpz_class digits = (g * PowerOfTen(16)) >> 68;
  route.Digits = digits.get_str();
  EXPECT_EQ(route.Digits.size(), 16u);
  route.Valid = true;
  return route;
}

std::string Layout(std::string digits, int k, bool single) {
  if (single) {
    bool up = digits[7] >= '5';
    mpz_class seven(digits.substr(0, 7));
    if (up) seven += 1;
    digits = seven.get_str();
    if (digits.size() == 8) {
      digits = "1";
      ++k;
    }
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int n = static_cast<int>(digits.size());
  const int precision = single ? 7 : 16;
  const int e = k - n;
  const bool fixed = e >= 0 ? e + n <= precision : -e <= precision;
  if (fixed) {
    if (e >= 0) return digits + std::string(static_cast<std::size_t>(e), '0');
    if (-e >= n) return "." + std::string(static_cast<std::size_t>(-e - n), '0') + digits;
    return digits.substr(0, static_cast<std::size_t>(n + e)) + "." + digits.substr(static_cast<std::size_t>(n + e));
  }
  const int t = e + n - 1;
  std::string exponent = std::to_string(std::abs(t));
  if (exponent.size() < 2) exponent = "0" + exponent;
  std::string body = digits.substr(0, 1);
  if (n > 1) body += "." + digits.substr(1);
  return body + (single ? "E" : "D") + (t > 0 ? "+" : "-") + exponent;
}

// The exact value of a finite nonzero Double, as M * 2^E.
Dyadic Exact(Double magnitude) {
  int exponent = 0;
  double fraction = std::frexp(magnitude, &exponent);
  auto m = static_cast<std::uint64_t>(std::ldexp(fraction, 64));  // exact: at most 53 bits
  return {mpz_class(std::to_string(m)), exponent - 64};
}

// K with 10^(K-1) <= x < 10^K.
int DecimalExponent(const Dyadic& x, Double magnitude) {
  auto below = [&](int j) {  // x < 10^j
    mpq_class value(x.M);
    if (x.E >= 0)
      value *= mpq_class(mpz_class(1) << static_cast<mp_bitcnt_t>(x.E));
    else
      value /= mpq_class(mpz_class(1) << static_cast<mp_bitcnt_t>(-x.E));
    mpq_class power = j >= 0 ? mpq_class(PowerOfTen(static_cast<unsigned long>(j)))
                             : mpq_class(mpz_class(1), PowerOfTen(static_cast<unsigned long>(-j)));
    return value < power;
  };
  int k = static_cast<int>(std::floor(std::log10(magnitude))) + 1;
  while (!below(k)) ++k;
  while (below(k - 1)) --k;
  return k;
}

// Every text the model allows for a Double (or a widened Single).
std::vector<std::string> ExpectedTexts(Double value, bool single) {
  Double magnitude = std::fabs(value);
  Dyadic x = Exact(magnitude);
  int k = DecimalExponent(x, magnitude);
  std::vector<std::string> texts;
  for (int estimate : {k - 1, k}) {
    Route route = Digits(x, estimate);
    if (route.Valid) texts.push_back((value < 0 ? "-" : " ") + Layout(route.Digits, route.K, single));
  }
  return texts;
}

struct Sweep {
  void Check(Double value) { CheckText(value, false); }
  void Check(Single value) { CheckText(static_cast<Double>(value), true); }
  void CheckText(Double value, bool single) {
    if (value == 0) return;  // zero has its own text, outside the model
    std::string text(single ? FormatNumber(static_cast<Single>(value)).View() : FormatNumber(value).View());
    std::vector<std::string> expected = ExpectedTexts(value, single);
    ++Checked;
    bool matched = false;
    for (const std::string& e : expected) matched = matched || e == text;
    if (!matched && ++Failures <= 20) {
      ADD_FAILURE() << (single ? "Single " : "Double ") << std::hexfloat << value << ": got \"" << text
                    << "\", expected \"" << (expected.empty() ? std::string("(no valid route)") : expected.back())
                    << "\"";
    }
  }
  int Checked = 0;
  int Failures = 0;
};

constexpr int RandomCount = 400000;

TEST(NumberExactness, RandomBitPatterns) {
  std::mt19937_64 random(20240601);
  Sweep sweep;
  while (sweep.Checked < RandomCount) {
    auto bits = random();
    auto d = std::bit_cast<Double>(bits);
    if (std::isfinite(d) && d != 0) sweep.Check(d);
    auto s = std::bit_cast<Single>(static_cast<std::uint32_t>(bits >> 32));
    if (std::isfinite(s) && s != 0) sweep.Check(s);
  }
  RecordProperty("values", sweep.Checked);
  EXPECT_EQ(sweep.Failures, 0) << "of " << sweep.Checked;
}

TEST(NumberExactness, NearPowersOfTen) {
  Sweep sweep;
  for (int n = -324; n <= 308; ++n) {
    Double power = std::strtod(("1e" + std::to_string(n)).c_str(), nullptr);
    if (power == 0) continue;
    Double d = power;
    for (int i = 0; i < 4; ++i) d = std::nextafter(d, 0.0);
    for (int i = 0; i < 9 && std::isfinite(d); ++i, d = std::nextafter(d, HUGE_VAL)) sweep.Check(d);
  }
  for (int n = -45; n <= 38; ++n) {
    Single power = std::strtof(("1e" + std::to_string(n)).c_str(), nullptr);
    if (power == 0) continue;
    Single s = power;
    for (int i = 0; i < 4; ++i) s = std::nextafter(s, 0.0f);
    for (int i = 0; i < 9 && std::isfinite(s); ++i, s = std::nextafter(s, HUGE_VALF)) sweep.Check(s);
    // Halfway points between the seven-digit neighbours of the power.
    for (Single t : {power * 0.99999995f, power * 1.00000005f, power * 1.0000005f}) sweep.Check(t);
  }
  RecordProperty("values", sweep.Checked);
  EXPECT_EQ(sweep.Failures, 0) << "of " << sweep.Checked;
}

// Values whose exact decimal ends in a 5 right after the kept digits:
// r * 2^-(q+1) = r * 5^(q+1) * 10^-(q+1), with r odd and r * 5^(q+1) having
// exactly digits + 1 digits.
TEST(NumberExactness, ExactHalvesAfterTheLastKeptDigit) {
  std::mt19937_64 random(7);
  Sweep sweep;
  auto halves = [&](int keptDigits, std::uint64_t limit, bool single) {
    mpz_class low = PowerOfTen(static_cast<unsigned long>(keptDigits));
    mpz_class high = low * 10;
    for (unsigned long q = 0;; ++q) {
      mpz_class five;
      mpz_ui_pow_ui(five.get_mpz_t(), 5, q + 1);
      if (five > high) break;
      mpz_class first = (low + five - 1) / five;
      mpz_class last = (high - 1) / five;
      if (last >= limit) last = limit - 1;
      if (first > last) continue;
      mpz_class span = last - first + 1;
      for (int i = 0; i < 300; ++i) {
        mpz_class r = first + mpz_class(static_cast<unsigned long>(random() % span.get_ui()));
        if (mpz_even_p(r.get_mpz_t())) r += r == last ? -1 : 1;
        if (r < first || r > last) continue;
        Double value = std::ldexp(static_cast<Double>(r.get_ui()), -static_cast<int>(q) - 1);
        if (single)
          sweep.Check(static_cast<Single>(value));
        else
          sweep.Check(value);
      }
    }
  };
  halves(7, std::uint64_t{1} << 24, true);
  halves(16, std::uint64_t{1} << 53, false);
  RecordProperty("values", sweep.Checked);
  EXPECT_EQ(sweep.Failures, 0) << "of " << sweep.Checked;
  EXPECT_GT(sweep.Checked, 3000);
}

// Digit strings of every length, with zeros at the end of either half of
// the sixteen digits, and the subnormal Doubles, whose estimate of k reads
// the widened value rather than the Double's own fields.
TEST(NumberExactness, EveryDigitCountAndTheSubnormals) {
  std::mt19937_64 random(11);
  Sweep sweep;
  for (int n = 1; n <= 17; ++n) {
    for (int i = 0; i < 600; ++i) {
      std::string digits(1, static_cast<char>('1' + random() % 9));
      while (static_cast<int>(digits.size()) < n) digits += static_cast<char>('0' + random() % 10);
      int power = static_cast<int>(random() % 51) - 30;  // within the Single range
      Double value = std::strtod((digits + "e" + std::to_string(power)).c_str(), nullptr);
      sweep.Check(value);
      sweep.Check(static_cast<Single>(value));
    }
  }
  for (int i = 0; i < 20000; ++i) {
    std::uint64_t fraction = random() >> (12 + random() % 52);
    sweep.Check(std::bit_cast<Double>(fraction == 0 ? 1 : fraction));
  }
  RecordProperty("values", sweep.Checked);
  EXPECT_EQ(sweep.Failures, 0) << "of " << sweep.Checked;
}

// The model itself, on values whose texts are known: an exact half at the
// seventeenth digit is dropped, at the eighth digit of a Single rounded up.
TEST(NumberExactness, ModelAgreesWithKnownTexts) {
  EXPECT_EQ(ExpectedTexts(0x1p-24, false).back(), " 5.960464477539062D-08");
  EXPECT_EQ(ExpectedTexts(0x1p-11, true).back(), " 4.882813E-04");
  EXPECT_EQ(ExpectedTexts(1234567.5, true).back(), " 1234568");
  EXPECT_EQ(ExpectedTexts(98.6, false).back(), " 98.59999999999999");
}

}  // namespace
