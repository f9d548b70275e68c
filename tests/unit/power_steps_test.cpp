// PowerOf's logarithm and exponential steps against MPFR: their tables are
// the rounded values they claim, and each step's result is the correctly
// rounded one (to nearest, ties to even, with the subnormals and the
// overflow of Extended) over large seeded sweeps of the classes where a step
// can go wrong: the cells of the tables and their edges, values next to 1,
// powers of two (exact results and exact ties), the whole exponent range.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>

#include <gmp.h>
#include <mpfr.h>

#include "numeric/power_steps.h"
#include "numeric/power_tables.h"
#include "tests/unit/extended_values.h"
#include "tests/unit/sweep_tally.h"

namespace {

constexpr int SmallestNormalExponent = -16382;
constexpr int SpecialExponent = 16384;
constexpr std::uint64_t IntegerBit = std::uint64_t{1} << 63;

// An MPFR number of a given precision for the length of a scope.
class Big {
 public:
  explicit Big(long precision) { mpfr_init2(Value, precision); }
  ~Big() { mpfr_clear(Value); }
  Big(const Big&) = delete;
  Big& operator=(const Big&) = delete;
  mpfr_ptr operator*() { return Value; }

 private:
  mpfr_t Value;
};

void SetParts(mpfr_ptr out, ExtendedParts x) {
  mpfr_set_ui(out, static_cast<unsigned long>(x.Significand >> 32), MPFR_RNDN);
  mpfr_mul_2ui(out, out, 32, MPFR_RNDN);
  mpfr_add_ui(out, out, static_cast<unsigned long>(x.Significand & 0xFFFFFFFF), MPFR_RNDN);
  mpfr_mul_2si(out, out, x.Exponent - 63, MPFR_RNDN);
  if (x.Negative) mpfr_neg(out, out, MPFR_RNDN);
}

// |value| * 2^scale rounded to a whole number below 2^128: its two halves.
struct Halves {
  std::uint64_t High, Low;
};
Halves Nearest(mpfr_ptr value, long scale) {
  Big scaled(mpfr_get_prec(value) + 2);
  mpfr_mul_2si(*scaled, value, scale, MPFR_RNDN);
  mpfr_abs(*scaled, *scaled, MPFR_RNDN);
  mpz_t whole, half;
  mpz_init(whole);
  mpz_init(half);
  mpfr_get_z(whole, *scaled, MPFR_RNDN);
  mpz_tdiv_r_2exp(half, whole, 64);
  Halves halves{0, mpz_get_ui(half)};
  mpz_tdiv_q_2exp(half, whole, 64);
  halves.High = mpz_get_ui(half);
  mpz_clear(whole);
  mpz_clear(half);
  return halves;
}

// `exact` rounded once to Extended: 64 bits, fewer below 2^-16382, an
// infinity from 2^16384 on.
ExtendedParts RoundedToExtended(mpfr_ptr exact) {
  bool negative = mpfr_signbit(exact) != 0;
  if (mpfr_zero_p(exact)) return {negative, SmallestNormalExponent, 0};
  if (mpfr_inf_p(exact)) return {negative, SpecialExponent, IntegerBit};
  // MPFR's exponent e puts a value in [2^(e-1), 2^e).
  long top = mpfr_get_exp(exact) - 1;
  long bits = top >= SmallestNormalExponent ? 64 : 64 - (SmallestNormalExponent - top);
  if (bits < 1) {  // below half the smallest subnormal, or from there to it
    Big half(2);
    mpfr_set_ui_2exp(*half, 1, -16446, MPFR_RNDN);
    return {negative, SmallestNormalExponent, mpfr_cmpabs(exact, *half) > 0 ? 1u : 0u};
  }
  Big rounded(bits);
  mpfr_set(*rounded, exact, MPFR_RNDN);
  top = mpfr_get_exp(*rounded) - 1;
  if (top >= SpecialExponent) return {negative, SpecialExponent, IntegerBit};
  int exponent = top >= SmallestNormalExponent ? static_cast<int>(top) : SmallestNormalExponent;
  return {negative, exponent, Nearest(*rounded, 63 - exponent).Low};
}

TEST(PowerSteps, TablesHoldTheRoundedValues) {
  Big value(400);
  for (int i = power_steps::FirstLogCell; i <= 128; ++i) {
    const power_steps::LogCell& cell = power_steps::LogCells[i - power_steps::FirstLogCell];
    mpfr_set_ui(*value, 256 + i, MPFR_RNDN);
    mpfr_ui_div(*value, 1, *value, MPFR_RNDN);
    EXPECT_EQ(cell.Reciprocal, Nearest(*value, 28).Low) << "log cell " << i;
    mpfr_set_ui_2exp(*value, cell.Reciprocal, -20, MPFR_RNDN);
    mpfr_log2(*value, *value, MPFR_RNDN);
    Halves log = Nearest(*value, 128);
    EXPECT_EQ(cell.Log2High, log.High) << "log cell " << i;
    EXPECT_EQ(cell.Log2Low, log.Low) << "log cell " << i;
  }
  for (int i = 0; i <= 128; ++i) {
    mpfr_set_si_2exp(*value, i, -8, MPFR_RNDN);
    mpfr_exp2m1(*value, *value, MPFR_RNDN);
    Halves exp = Nearest(*value, 128);
    EXPECT_EQ(power_steps::ExpCells[i].High, exp.High) << "exp cell " << i;
    EXPECT_EQ(power_steps::ExpCells[i].Low, exp.Low) << "exp cell " << i;
  }
}

class Arguments {
 public:
  explicit Arguments(std::uint64_t seed) : Random(seed) {}
  std::uint64_t Bits() { return Random(); }
  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(Random); }
  bool Coin() { return (Random() & 1) != 0; }

  // Around 1 + (2i + 1)/512, the edge between log cells i and i + 1, or
  // around 1.5, where the reduction halves; times 2^-1, 1 or 2.
  ExtendedParts NearCellEdge() {
    auto edge = static_cast<std::uint64_t>(512 + 2 * Between(-64, 127) + 1) << 54;  // the edge * 2^63
    if (Coin()) edge = (IntegerBit | IntegerBit >> 1) - 1;
    std::uint64_t offset = Bits() >> Between(40, 63);
    std::uint64_t significand = Coin() ? edge + offset : edge - offset;
    int shift = std::countl_zero(significand);
    return {false, Between(-1, 1) - shift, significand << shift};
  }

  ExtendedParts Base() {
    switch (Between(0, 7)) {
      case 0: return {false, Between(-16382, 16383), Bits() | IntegerBit};
      case 1: return NearCellEdge();
      case 2: return {false, 0, IntegerBit | Bits() >> Between(1, 63)};              // just above 1
      case 3: return {false, -1, ~(Bits() >> Between(1, 63))};                       // just below 1
      case 4: return {false, Between(-16382, 16383), IntegerBit};                    // a power of two
      case 5: return {false, SmallestNormalExponent, Bits() >> Between(1, 63) | 1};  // subnormal
      default: return {false, Between(-70, 70), Bits() | IntegerBit};
    }
  }

  ExtendedParts Factor() {
    ExtendedParts y = {Coin(), Between(-70, 70), Bits() | IntegerBit};
    switch (Between(0, 5)) {
      case 0: y.Exponent = Between(-16382, 16383); break;  // t overflowing or in the subnormals
      case 1: {                                            // a whole number of few bits
        std::uint64_t whole = Bits() >> Between(48, 63) | 1;
        int shift = std::countl_zero(whole);
        y = {y.Negative, 63 - shift, whole << shift};
        break;
      }
      case 2: y = {y.Negative, SmallestNormalExponent, Bits() >> Between(1, 63) | 1}; break;
      default: break;
    }
    return y;
  }

  ExtendedParts Fraction() {  // f in [0, 1/2]
    switch (Between(0, 5)) {
      case 0: {                                                                   // next to i/256
        std::uint64_t point = static_cast<std::uint64_t>(Between(1, 128)) << 55;  // i/256 * 2^63
        std::uint64_t offset = Bits() >> Between(30, 63);
        std::uint64_t fixed = Coin() || point == std::uint64_t{1} << 62 ? point - offset : point + offset;
        int shift = std::countl_zero(fixed);
        return {false, -1 - shift, fixed << shift};
      }
      case 1: return {false, Between(-16382, -9), Bits() | IntegerBit};
      case 2: return {false, SmallestNormalExponent, Bits() >> Between(1, 63) | 1};
      default: return {false, Between(-8, -2), Bits() | IntegerBit};
    }
  }

 private:
  std::mt19937_64 Random;
};

constexpr long SweepCount = 400000;

TEST(PowerSteps, TimesLog2IsCorrectlyRounded) {
  Arguments arguments(3001);
  SweepTally tally{"y * log2 x", "not the correctly rounded result"};
  Big input(64), log(200), exact(280);
  for (long n = 0; n < SweepCount; ++n) {
    ExtendedParts x = arguments.Base(), y = arguments.Factor();
    SetParts(*input, x);
    mpfr_log2(*log, *input, MPFR_RNDN);
    SetParts(*input, y);
    mpfr_mul(*exact, *log, *input, MPFR_RNDN);  // exact
    ExtendedParts expected = RoundedToExtended(*exact);
    if (mpfr_zero_p(*exact)) expected.Negative = y.Negative;
    ExtendedParts result = power_steps::TimesLog2(y, x);
    if (tally.Report(result == expected))
      ADD_FAILURE() << testing::PrintToString(y) << " * log2 " << testing::PrintToString(x) << ": "
                    << testing::PrintToString(result) << ", rounded " << testing::PrintToString(expected);
  }
}

TEST(PowerSteps, TwoToTheMinusOneIsCorrectlyRounded) {
  Arguments arguments(3002);
  SweepTally tally{"2^f - 1", "not the correctly rounded result"};
  Big input(64), exact(320);
  auto check = [&](ExtendedParts f) {
    SetParts(*input, f);
    mpfr_exp2m1(*exact, *input, MPFR_RNDN);
    ExtendedParts expected = RoundedToExtended(*exact);
    ExtendedParts result = power_steps::TwoToTheMinusOne(f);
    if (tally.Report(result == expected))
      ADD_FAILURE() << "2^" << testing::PrintToString(f) << " - 1: " << testing::PrintToString(result) << ", rounded "
                    << testing::PrintToString(expected);
  };
  for (std::uint64_t i = 1; i <= 128; ++i) {  // the table's points i/256
    int shift = std::countl_zero(i << 56);
    check({false, -8 - shift, i << 56 << shift});
  }
  for (long n = 0; n < SweepCount; ++n) check(arguments.Fraction());
}

// The exact cases: a power of two's logarithm is exact, and so is the
// rounding of its product, ties to even included; 0 gives 0.
TEST(PowerSteps, ExactCases) {
  struct {
    const char* Name;
    ExtendedParts Y, X, Result;
  } const cases[] = {
      {"OneTimesLog2OfEight", {false, 0, IntegerBit}, {false, 3, IntegerBit}, {false, 1, IntegerBit | IntegerBit >> 1}},
      {"LogOfOneIsZeroWithTheSignOfY",
       {true, 5, IntegerBit},
       {false, 0, IntegerBit},
       {true, SmallestNormalExponent, 0}},
      // (2^64 - 1) * 3 = 3 * 2^64 - 3: 66 bits, the low two 01, below halfway: down.
      {"ProductRoundedDown", {false, 63, ~std::uint64_t{0}}, {false, 3, IntegerBit}, {false, 65, 0xBFFFFFFFFFFFFFFF}},
      // (2^63 + 1) * 3 = 3 * 2^63 + 3: 65 bits ending in 1, an exact tie: to
      // even, which is up here.
      {"TieToEvenUp", {false, 63, IntegerBit | 1}, {false, 3, IntegerBit}, {false, 64, 0xC000000000000002}},
      // (2^63 + 3) * 3 = 3 * 2^63 + 9: a tie again, to even, which is down.
      {"TieToEvenDown", {false, 63, IntegerBit | 3}, {false, 3, IntegerBit}, {false, 64, 0xC000000000000004}},
      {"BeyondTheRange", {false, 16383, IntegerBit}, {false, 2, IntegerBit}, {false, SpecialExponent, IntegerBit}},
      {"InTheSubnormals",
       {false, SmallestNormalExponent, 0x2000000000000001},
       {false, -3, IntegerBit},
       {true, SmallestNormalExponent, 0x6000000000000003}},
  };
  for (const auto& c : cases) EXPECT_EQ(power_steps::TimesLog2(c.Y, c.X), c.Result) << c.Name;
  ExtendedParts zero = {false, SmallestNormalExponent, 0};
  EXPECT_EQ(power_steps::TwoToTheMinusOne(zero), zero);
}

}  // namespace
