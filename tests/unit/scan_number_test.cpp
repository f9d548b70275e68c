// Reading typed numbers: the forms a number may take, where it ends, and the
// value it gets.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "console/console.h"
#include "console/input_statement.h"
#include "numeric/numeric.h"
#include "tests/unit/test_names.h"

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

std::string NamedByText(const testing::TestParamInfo<ScanCase>& info) { return TestNameOf(info.param.Text); }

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
        ScanCase{"1e3", 1000, 3}, ScanCase{"1D3", 1000, 3}, ScanCase{"1d2", 100, 3}, ScanCase{"1E", 1, 2},
        ScanCase{"2.5E-1", 0.25, 6}, ScanCase{"1E+ 2", 100, 5}, ScanCase{"5.", 5, 2},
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
        ScanCase{"-1E-99999", -0.0, 9}),
    NamedByText);

INSTANTIATE_TEST_SUITE_P(Radix, ScanNumberForms,
                         testing::Values(ScanCase{"&H1F", 31, 4}, ScanCase{"&o17", 15, 4}, ScanCase{"&17", 15, 3},
                                         // 16-bit patterns are signed 16-bit numbers unless "&" follows.
                                         ScanCase{"&HFFFF", -1, 6}, ScanCase{"&hffff&", 65535, 6},
                                         ScanCase{"&H7FFF", 32767, 6}, ScanCase{"&H10000", 65536, 7},
                                         ScanCase{"&HFFFFFFFF", -1, 10}, ScanCase{"&H100000000", 0, 11, false, 0, true},
                                         ScanCase{"&H00000000FF", 255, 12},
                                         // No blanks inside or after the form; no digit gives 0.
                                         ScanCase{" &H1F ", 31, 5}, ScanCase{"&H 1", 0, 2}, ScanCase{"&", 0, 1},
                                         ScanCase{"&8", 0, 1}, ScanCase{"&H-5", 0, 2}),
                         NamedByText);

// Blanks inside a decimal number are skipped, so a number written with a
// blank after every character reads as the same number, each blank counted
// in its end.  A number without blanks is read in one pass and one with
// them by the general rules, so this holds the two readings to each other,
// on digit runs of every length, leading zeros, points, exponents and
// characters that end the number.
std::string RandomNumberText(std::mt19937_64& random) {
  const std::string pieces[] = {"0", "00", "1", "7", "12345678", "9", ".", "E", "e", "D", "d", "+", "-", "x", ",", "%"};
  std::string text;
  for (int count = static_cast<int>(random() % 12); count > 0; --count) {
    const std::string& piece = pieces[random() % std::size(pieces)];
    text += random() % 3 == 0 ? piece : pieces[random() % 6];  // mostly digits
  }
  return text;
}

void ExpectSameReading(const ScannedNumber& plain, const ScannedNumber& other, const std::string& text) {
  ASSERT_EQ(std::bit_cast<std::uint64_t>(other.Value), std::bit_cast<std::uint64_t>(plain.Value)) << text;
  ASSERT_EQ(other.TooLarge, plain.TooLarge) << text;
  ASSERT_EQ(other.IsIntegerText, plain.IsIntegerText) << text;
  ASSERT_EQ(other.LongValue, plain.LongValue) << text;
}

TEST(ScanNumberReadings, BlanksAfterEveryCharacterChangeOnlyTheEnd) {
  std::mt19937_64 random(5);
  for (int sample = 0; sample < 200000; ++sample) {
    const std::string text = RandomNumberText(random);
    std::string spaced;
    for (char c : text) spaced += std::string(1, c) + " ";
    ScannedNumber plain = ScanNumber(text, 0), blanks = ScanNumber(spaced, 0);
    ExpectSameReading(plain, blanks, text);
    ASSERT_EQ(blanks.End, 2 * plain.End) << text;
  }
}

// The digits are read several at a time: the line ends where its view ends,
// whatever the bytes after it, and a number that starts inside a line reads
// as it would alone.
TEST(ScanNumberReadings, OnlyTheLineItselfIsRead) {
  std::mt19937_64 random(6);
  for (int sample = 0; sample < 100000; ++sample) {
    const std::string text = RandomNumberText(random);
    const ScannedNumber plain = ScanNumber(text, 0);
    const std::string within = "x" + text + "987654321";
    const ScannedNumber cut = ScanNumber(std::string_view(within).substr(0, text.size() + 1), 1);
    ExpectSameReading(plain, cut, text);
    ASSERT_EQ(cut.End, plain.End + 1) << text;
  }
}

// base^n, for powers below 2^64.
std::uint64_t WholePower(std::uint64_t base, int n) {
  std::uint64_t power = 1;
  while (n-- > 0) power *= base;
  return power;
}

std::uint64_t TenTo(int n) { return WholePower(10, n); }

int DigitCount(std::uint64_t digits) {
  int count = 0;
  for (; digits != 0; digits /= 10) ++count;
  return count;
}

// DecimalToDouble against ScaledToDouble of the same decimal, padded to 18
// digits as the number reading pads it.
void ExpectSameBitsAsTheScaling(std::uint64_t digits, int power) {
  const int pad = 18 - DigitCount(digits);
  const std::uint64_t whole = digits * TenTo(pad);
  for (bool negative : {false, true}) {
    ASSERT_EQ(std::bit_cast<std::uint64_t>(DecimalToDouble(negative, digits, power, whole, power - pad)),
              std::bit_cast<std::uint64_t>(ScaledToDouble(negative, whole, power - pad)))
        << (negative ? "-" : "") << digits << "e" << power;
  }
}

// The short path of the number reading over either unit: random decimals
// of 1 to 15 digits and every power of the machine's Double path, so that a
// few thousand lie near a midpoint between two Doubles; and powers of two,
// where the gap below is half the gap above.
TEST(ShortDecimals, GiveTheBitsOfTheScaling) {
  std::mt19937_64 random(22);
  for (int sample = 0; sample < 200000; ++sample) {
    const int count = 1 + static_cast<int>(random() % 15);
    const std::uint64_t digits = TenTo(count - 1) + random() % (TenTo(count) - TenTo(count - 1));
    ExpectSameBitsAsTheScaling(digits, static_cast<int>(random() % 45) - 22);
  }
  for (int j = 0; j <= 22; ++j) {
    const std::uint64_t fives = WholePower(5, j);
    for (std::uint64_t near : {fives - 1, fives, fives + 1}) {
      if (near != 0 && near < TenTo(15)) ExpectSameBitsAsTheScaling(near, -j);  // 2^-j and its neighbours
    }
  }
  for (int j = 1; j < 50; ++j) {
    for (std::uint64_t near : {(std::uint64_t{1} << j) - 1, std::uint64_t{1} << j, (std::uint64_t{1} << j) + 1}) {
      for (int power = -22; power <= 22; ++power) ExpectSameBitsAsTheScaling(near, power);
    }
  }
}

// Odd N with N * 5^k between 2^53 and 2^54 makes N * 10^k a midpoint between
// two Doubles: the scaling, a little off it, may round either way, so the
// machine's nearest Double is refused there.
TEST(ShortDecimals, MidpointsAreLeftToTheScaling) {
  for (int k = 2; k <= 8; ++k) {
    const std::uint64_t fives = WholePower(5, k);
    const std::uint64_t first = ((std::uint64_t{1} << 53) / fives + 1) | 1;
    for (std::uint64_t digits = first; digits < first + 2000 && digits < TenTo(15); digits += 2) {
      double nearest = 0;
      ASSERT_FALSE(nearest_double::ProvenNearestDouble(digits, k, nearest)) << digits << "e" << k;
      ExpectSameBitsAsTheScaling(digits, k);
    }
  }
}

}  // namespace
