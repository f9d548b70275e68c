// The software unit against the x87 unit, bit for bit: the four operations
// and their faults, negation, the comparison, the stores to Single and Double,
// the conversion to Long, the widenings, the powers of ten and the scaling by
// them, and PowerOf, over large seeded sweeps of edge classes and random
// values.
//
// Built only where both units exist: the x87 build on x86-64.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "tests/unit/extended_values.h"
#include "tests/unit/raised_error.h"
#include "tests/unit/sweep_tally.h"
#include "tests/unit/unit_probe.h"

namespace {

constexpr int LargestExponent = 16383;
constexpr int SmallestNormalExponent = -16382;
constexpr std::uint64_t IntegerBit = std::uint64_t{1} << 63;

constexpr ExtendedParts Finite(bool negative, int exponent, std::uint64_t significand) {
  return {negative, exponent, significand};
}
const ExtendedParts PositiveZero = Finite(false, SmallestNormalExponent, 0);
const ExtendedParts PlusInfinity = {false, LargestExponent + 1, IntegerBit};
const ExtendedParts DefaultNaN = {true, LargestExponent + 1, IntegerBit | (IntegerBit >> 1)};

std::string Text(ExtendedParts x) { return testing::PrintToString(x); }

// Seeded values of the classes where rounding and range rules show.
class ValueSource {
 public:
  explicit ValueSource(std::uint64_t seed) : Random(seed) {}

  std::uint64_t Bits() { return Random(); }
  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(Random); }
  bool Coin() { return (Random() & 1) != 0; }

  ExtendedParts Normal(int low, int high) { return Finite(Coin(), Between(low, high), Bits() | IntegerBit); }

  ExtendedParts Subnormal() {
    std::uint64_t significand = Bits() >> Between(1, 63);
    return Finite(Coin(), SmallestNormalExponent, significand == 0 ? 1 : significand);
  }

  ExtendedParts Special() {
    const ExtendedParts specials[] = {
        PositiveZero,
        PlusInfinity,
        DefaultNaN,
        Finite(false, LargestExponent, ~std::uint64_t{0}),      // the largest
        Finite(false, SmallestNormalExponent, IntegerBit),      // the smallest normal
        Finite(false, SmallestNormalExponent, 1),               // the smallest subnormal
        Finite(false, SmallestNormalExponent, IntegerBit - 1),  // the largest subnormal
        Finite(false, 0, IntegerBit),                           // 1
        Finite(false, 0, ~std::uint64_t{0}),                    // just below 2
    };
    ExtendedParts x = specials[Between(0, std::size(specials) - 1)];
    if (x.Exponent <= LargestExponent || x.Significand == IntegerBit) x.Negative = Coin();
    return x;
  }

  // Significands with few bits: small whole numbers times powers of two,
  // whose sums and products are often exact or exact ties.
  ExtendedParts Short(int low, int high) {
    std::uint64_t whole = Bits() >> Between(40, 62) | 1;
    return Finite(Coin(), Between(low, high), whole << std::countl_zero(whole));
  }

  // Values whose bits below a Single's or a Double's last place are a tie, or
  // just below or above one, near the ends of those formats' ranges.
  ExtendedParts NearStoreBoundary() {
    bool single = Coin();
    int dropped = single ? 40 : 11;
    int largest = single ? 127 : 1023;
    int smallest = single ? -126 : -1022;
    int exponent = 0;
    switch (Between(0, 3)) {
      case 0: exponent = Between(largest - 1, largest + 1); break;
      case 1: exponent = Between(smallest - (single ? 25 : 54), smallest + 1); break;
      case 2: exponent = Between(smallest - 3, largest + 3); break;
      default: exponent = Between(-200, 200); break;
    }
    std::uint64_t low = std::uint64_t{1} << (dropped - 1);
    std::uint64_t mask = (low << 1) - 1;
    std::uint64_t tail = 0;
    switch (Between(0, 4)) {
      case 0: tail = low; break;
      case 1: tail = low - 1; break;
      case 2: tail = low + 1; break;
      case 3: tail = mask; break;
      default: tail = Bits() & mask; break;
    }
    std::uint64_t significand = (Bits() | IntegerBit) & ~mask;
    if (Between(0, 3) == 0) significand = ~mask;  // all ones above: rounding up carries to the next power of two
    return Finite(Coin(), exponent, significand | tail);
  }

  // Whole numbers and halves around the Long range and near zero.
  ExtendedParts NearWhole() {
    int exponent = Coin() ? Between(29, 33) : Between(-3, 12);
    int unitsBit = 63 - exponent;
    std::uint64_t significand = Bits() | IntegerBit;
    if (unitsBit >= 1 && unitsBit < 64 && Coin()) {
      significand &= ~((std::uint64_t{1} << unitsBit) - 1);
      if (Coin()) significand |= std::uint64_t{1} << (unitsBit - 1);  // a half
    }
    return Finite(Coin(), exponent, significand);
  }

  ExtendedParts Any() {
    switch (Between(0, 9)) {
      case 0: return Normal(SmallestNormalExponent, LargestExponent);
      case 1: return Subnormal();
      case 2: return Special();
      case 3: return Short(-80, 80);
      case 4: return NearStoreBoundary();
      case 5: return NearWhole();
      default: return Normal(-70, 70);
    }
  }

  // A second operand related to the first: of a size near it (alignment,
  // cancellation, ties at its last place), or placing the result at the edges
  // of the range.
  ExtendedParts Partner(ExtendedParts a, char operation) {
    if (a.Exponent > LargestExponent || a.Significand == 0) return Any();
    bool product = operation == '*' || operation == '/';
    switch (Between(0, 5)) {
      case 0: {  // the same binade, a few low bits apart: cancellation
        std::uint64_t significand = a.Significand ^ (Bits() >> Between(0, 63));
        return Finite(Coin(), a.Exponent, significand | (a.Exponent > SmallestNormalExponent ? IntegerBit : 0));
      }
      case 1:  // half a unit of a's last place, or near it: ties
        return Finite(Coin(), a.Exponent - 64 + Between(-1, 1), IntegerBit | (Coin() ? 0 : Bits() >> 62));
      case 2:  // very different sizes
        return Normal(a.Exponent - Between(60, 200), a.Exponent - 60);
      case 3: {  // results at the overflow boundary or inside the subnormals
        int sum = Coin() ? LargestExponent + Between(-2, 1) : SmallestNormalExponent - Between(-2, 66);
        int exponent = operation == '/' ? a.Exponent - sum : sum - a.Exponent;
        if (!product) return Normal(a.Exponent - 2, a.Exponent);
        if (exponent < SmallestNormalExponent || exponent > LargestExponent) return Any();
        return Coin() ? Finite(Coin(), exponent, Bits() | IntegerBit) : Short(exponent, exponent);
      }
      case 4: return Short(a.Exponent - 70, a.Exponent + 2);
      default: return Any();
    }
  }

 private:
  std::mt19937_64 Random;
};

struct Sweep : SweepTally {
  explicit Sweep(const char* what) : SweepTally{what, "different"} {}

  // False for a difference to report.
  bool Same(const Outcome& x87, const Outcome& soft, bool compareValue) {
    bool same = x87.Error == soft.Error &&
                (x87.Error != NoError || (x87.Bits == soft.Bits && (!compareValue || x87.Value == soft.Value)));
    return !Report(same);
  }
};

std::string Describe(const Outcome& o) {
  char bits[32];
  std::snprintf(bits, sizeof bits, "%016llX", static_cast<unsigned long long>(o.Bits));
  return "error " + std::to_string(o.Error) + " value " + Text(o.Value) + " bits " + bits;
}

constexpr long OperationCount = 1000000;

TEST(SoftUnitIdentity, FourOperationsAndTheirFaults) {
  ValueSource values(1001);
  for (char operation : {'+', '-', '*', '/'}) {
    std::string what = std::string("operation ") + operation;
    Sweep sweep{what.c_str()};
    for (long i = 0; i < OperationCount; ++i) {
      ExtendedParts a = values.Any();
      ExtendedParts b = i % 2 == 0 ? values.Partner(a, operation) : values.Any();
      if (values.Coin()) std::swap(a, b);
      Outcome x87 = X87Probe.Operate(operation, a, b);
      Outcome soft = SoftProbe.Operate(operation, a, b);
      if (!sweep.Same(x87, soft, true))
        ADD_FAILURE() << Text(a) << " " << operation << " " << Text(b) << ": x87 " << Describe(x87) << ", soft "
                      << Describe(soft);
    }
  }
}

// Where the common case of each operation ends: sums whose operands lie 60
// to 70 places apart, significands at their ends (a lone integer bit, all
// ones) that carry or cancel, and products and quotients whose exponents
// land at the ends of the normal range.
TEST(SoftUnitIdentity, TheEndsOfTheCommonCase) {
  ValueSource values(1007);
  const std::uint64_t ends[] = {IntegerBit, IntegerBit | 1, ~std::uint64_t{0}, ~std::uint64_t{0} << 1};
  auto significand = [&] { return values.Coin() ? ends[values.Between(0, 3)] : values.Bits() | IntegerBit; };
  for (char operation : {'+', '-', '*', '/'}) {
    std::string what = std::string("the ends of the common case of ") + operation;
    Sweep sweep{what.c_str()};
    for (long i = 0; i < OperationCount / 4; ++i) {
      ExtendedParts a = Finite(values.Coin(), values.Between(-200, 200), significand());
      ExtendedParts b = Finite(values.Coin(), a.Exponent - values.Between(60, 70), significand());
      if (operation == '*' || operation == '/') {
        int edge =
            values.Coin() ? LargestExponent - values.Between(-2, 2) : SmallestNormalExponent + values.Between(-2, 2);
        a.Exponent = values.Between(-100, 100);
        b.Exponent = operation == '*' ? edge - a.Exponent : a.Exponent - edge;
      }
      if (values.Coin()) std::swap(a, b);
      Outcome x87 = X87Probe.Operate(operation, a, b), soft = SoftProbe.Operate(operation, a, b);
      if (!sweep.Same(x87, soft, true))
        ADD_FAILURE() << Text(a) << " " << operation << " " << Text(b) << ": x87 " << Describe(x87) << ", soft "
                      << Describe(soft);
    }
  }
}

TEST(SoftUnitIdentity, NegationAndComparison) {
  ValueSource values(1002);
  Sweep sweep{"negation and comparison"};
  for (long i = 0; i < OperationCount; ++i) {
    ExtendedParts a = values.Any();
    ExtendedParts b = i % 3 == 0 ? a : i % 3 == 1 ? values.Partner(a, '-') : values.Any();
    if (i % 7 == 0 && a.Significand == 0) b = {!a.Negative, a.Exponent, 0};  // +0 against -0
    Ordering x87 = X87Probe.Compare(a, b), soft = SoftProbe.Compare(a, b);
    bool same = sweep.Same({{}, static_cast<std::uint64_t>(x87), 0}, {{}, static_cast<std::uint64_t>(soft), 0}, false);
    if (!same) ADD_FAILURE() << "compare " << Text(a) << " " << Text(b) << ": " << x87 << " " << soft;
    ExtendedParts negatedX87 = X87Probe.Negate(a), negatedSoft = SoftProbe.Negate(a);
    if (!(negatedX87 == negatedSoft)) ADD_FAILURE() << "negate " << Text(a);
  }
}

TEST(SoftUnitIdentity, StoresAndTheConversionToLong) {
  ValueSource values(1003);
  Sweep singles{"store to Single"}, doubles{"store to Double"}, longs{"conversion to Long"};
  for (long i = 0; i < OperationCount; ++i) {
    ExtendedParts x = i % 3 == 0 ? values.NearStoreBoundary() : i % 3 == 1 ? values.NearWhole() : values.Any();
    Outcome x87 = X87Probe.StoreSingle(x), soft = SoftProbe.StoreSingle(x);
    if (!singles.Same(x87, soft, false))
      ADD_FAILURE() << "Single " << Text(x) << ": " << Describe(x87) << " / " << Describe(soft);
    x87 = X87Probe.StoreDouble(x), soft = SoftProbe.StoreDouble(x);
    if (!doubles.Same(x87, soft, false))
      ADD_FAILURE() << "Double " << Text(x) << ": " << Describe(x87) << " / " << Describe(soft);
    x87 = X87Probe.ToLong(x), soft = SoftProbe.ToLong(x);
    if (!longs.Same(x87, soft, false))
      ADD_FAILURE() << "Long " << Text(x) << ": " << Describe(x87) << " / " << Describe(soft);
  }
}

TEST(SoftUnitIdentity, Widenings) {
  ValueSource values(1004);
  Sweep sweep{"widenings"};
  auto check = [&](ExtendedParts x87, ExtendedParts soft, const std::string& what) {
    if (!sweep.Same({x87, 0, 0}, {soft, 0, 0}, true)) ADD_FAILURE() << what << ": " << Text(x87) << " / " << Text(soft);
  };
  for (long i = 0; i < OperationCount; ++i) {
    std::uint64_t bits = values.Bits();
    // Every class of Double and Single: the exponent field drawn from its ends too.
    if (i % 4 == 0) bits &= ~(std::uint64_t{0x7FF} << 52) | (values.Coin() ? 0 : std::uint64_t{0x7FF} << 52);
    auto d = std::bit_cast<Double>(bits);
    auto singleBits = static_cast<std::uint32_t>(bits >> 16);
    if (i % 4 == 1) singleBits &= ~(std::uint32_t{0xFF} << 23) | (values.Coin() ? 0 : std::uint32_t{0xFF} << 23);
    auto s = std::bit_cast<Single>(singleBits);
    auto l = static_cast<Long>(static_cast<std::uint32_t>(bits) >> values.Between(0, 31));
    if (!std::isnan(d)) check(X87Probe.WidenDouble(d), SoftProbe.WidenDouble(d), "Double " + std::to_string(d));
    if (!std::isnan(s)) check(X87Probe.WidenSingle(s), SoftProbe.WidenSingle(s), "Single " + std::to_string(s));
    check(X87Probe.WidenLong(l), SoftProbe.WidenLong(l), "Long " + std::to_string(l));
    check(X87Probe.WidenLong(-l), SoftProbe.WidenLong(-l), "Long " + std::to_string(-l));
  }
}

TEST(SoftUnitIdentity, PowersOfTenAndTheScaling) {
  for (int position = 0; position < 3; ++position)
    for (int digit = 1; digit <= (position == 2 ? 5 : 7); ++digit)
      for (bool reciprocal : {false, true})
        EXPECT_EQ(X87Probe.PowerOfTen(digit, position, reciprocal), SoftProbe.PowerOfTen(digit, position, reciprocal))
            << digit << " " << position << " " << reciprocal;
  ValueSource values(1005);
  Sweep sweep{"scaling by powers of ten"};
  for (long i = 0; i < OperationCount / 4; ++i) {
    ExtendedParts x = i % 2 == 0 ? values.Short(-4, 63) : values.Any();
    int p = values.Between(-LargestScalePower, LargestScalePower);
    ExtendedParts x87 = X87Probe.Scale(x, p), soft = SoftProbe.Scale(x, p);
    if (!sweep.Same({x87, 0, 0}, {soft, 0, 0}, true)) ADD_FAILURE() << Text(x) << " * 10^" << p;
  }
}

// ---------------------------------------------------------------------------
// PowerOf: the same result, every bit, or the same error.

struct PowerAgreement : SweepTally {
  explicit PowerAgreement(const char* what) : SweepTally{what, "different"} {}

  void Check(ExtendedParts base, ExtendedParts exponent) {
    Outcome x87 = X87Probe.Power(base, exponent), soft = SoftProbe.Power(base, exponent);
    if (Report(x87.Error == soft.Error && (x87.Error != NoError || x87.Value == soft.Value)))
      ADD_FAILURE() << Text(base) << " ^ " << Text(exponent) << ": x87 " << Describe(x87) << ", soft "
                    << Describe(soft);
  }
};

TEST(SoftUnitIdentity, PowerOfExactCases) {
  PowerAgreement agreement("PowerOf's exact cases");
  auto whole = [](std::int64_t n) { return Decompose(MakeExtended(static_cast<std::uint64_t>(n), 0)); };
  for (std::int64_t base = 1; base <= 2000; ++base) {
    std::uint64_t power = 1;
    for (int exponent = 1; exponent <= 64 && power <= (std::uint64_t{1} << 53) / base; ++exponent) {
      power *= base;
      agreement.Check(whole(base), whole(exponent));
      agreement.Check(X87Probe.Negate(whole(base)), whole(exponent));
      agreement.Check(whole(base), X87Probe.Negate(whole(exponent)));
    }
    agreement.Check(whole(base * base), X87Probe.WidenDouble(0.5));
  }
  const double edges[][2] = {{0, 0},      {-3, 0},       {0, 3},       {0, -1},        {-2, 3},       {-2, 2},
                             {-2, -3},    {-8, 1.0 / 3}, {-2, 0.5},    {2, 10},        {25, 0.5},     {4, 0.5},
                             {10, 400},   {10, 5000},    {10, 100000}, {0.5, -100000}, {10, -100000}, {2, 16383},
                             {2, -16445}, {2, 32767},    {2, 32767.5}, {-10, 5001},    {-2, -32769},  {2, -1074}};
  for (const auto& edge : edges) agreement.Check(X87Probe.WidenDouble(edge[0]), X87Probe.WidenDouble(edge[1]));
}

// Bases over the whole range and next to 1, negative ones with whole
// exponents, and exponents from tiny to huge: results of every size, from
// subnormals and zeros to infinities, and the errors.
TEST(SoftUnitIdentity, PowerOfSweep) {
  ValueSource values(1006);
  PowerAgreement agreement("PowerOf");
  for (long i = 0; i < OperationCount; ++i) {
    ExtendedParts base = values.Normal(-60, 60);
    ExtendedParts exponent = values.Normal(-7, 5);  // |exponent| < 64
    switch (i % 8) {
      case 0: exponent = X87Probe.WidenLong(values.Between(-60, 60)); break;
      case 1: base = {false, values.Coin() ? -1 : 0, values.Bits() | IntegerBit}; break;  // near 1
      case 2: exponent = values.Normal(-20, 20); break;
      case 3: base = values.Normal(SmallestNormalExponent, LargestExponent); break;
      case 4:
        exponent = values.Normal(-16, 16);
        base = values.Normal(-16, 16);
        break;  // t near the range's ends
      case 5:
        base = values.Any();
        exponent = values.Any();
        break;
      case 6: {  // just above 2 to about -16382..-16445: subnormal results
        base = {false, 1, IntegerBit | values.Bits() >> values.Between(8, 63)};
        std::uint64_t fixed = static_cast<std::uint64_t>(values.Between(16382, 16444)) << 49 | values.Bits() >> 15;
        int shift = std::countl_zero(fixed);
        exponent = {true, 14 - shift, fixed << shift};
        break;
      }
      default: break;
    }
    if (i % 5 == 0) {  // a negative base, mostly with a whole exponent
      base.Negative = true;
      if (values.Coin()) exponent = X87Probe.WidenLong(values.Between(-16500, 16500));
    } else if (i % 8 != 5) {
      base.Negative = false;
    }
    agreement.Check(base, exponent);
  }
}

}  // namespace
