// Number text: the fixed texts of chosen values, and the printing of number
// items by the item rule.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <variant>

#include "console/console.h"
#include "console/number_text.h"
#include "console/program_end.h"
#include "tests/support/memory_platform.h"

namespace {

using Number = std::variant<Single, Double, Long>;

// Turns whichever type the variant holds into text. The visitor is instantiated once per type, so
// overload resolution calls FormatNumber with the value's own type and a Single is not widened to
// Double first. The view is copied into a string before the temporary result it came from is gone.
std::string TextOf(Number value) {
  return std::visit([](auto v) { return std::string(FormatNumber(v).View()); }, value);
}

// The type of a literal matters as much as its value. 1.5e-7 needs eight decimal places: as a
// Single that is past the limit of seven and gives 1.5E-07, while as a Double it stays fixed as
// .00000015. Dropping or adding an f suffix therefore tests a different rule.
TEST(NumberText, Table) {
  // The sum with 0.2 is slightly above .3, but the excess first shows in the seventeenth digit, so
  // sixteen digits trim to .3.
  volatile Double tenth = 0.1;  // computed at run time, in Double
  const struct {
    Number Value;
    const char* Text;  // sign character and body
  } cases[] = {
      {0.0f, " 0"},
      {-0.0f, " 0"},
      {0.0, " 0"},
      {-0.0, " 0"},
      {100.0f, " 100"},
      {37.77777862548828f, " 37.77778"},
      {1.0f / 3.0f, " .3333333"},
      {2.0f / 3.0f, " .6666667"},
      {1.0 / 3.0, " .3333333333333333"},
      {2.0 / 3.0, " .6666666666666666"},
      {9999999.0f, " 9999999"},
      {10000000.0f, " 1E+07"},
      {10000000.0, " 10000000"},
      {12345678.0f, " 1.234568E+07"},
      {1234567.5f, " 1234568"},
      {std::nextafter(2.0f, 0.0f), " 2"},
      {1.5e-5f, " .000015"},
      {1e-7f, " .0000001"},
      {1.5e-7f, " 1.5E-07"},
      {1.5e-7, " .00000015"},
      {0.01234567f, " 1.234567E-02"},
      {-0.5f, "-.5"},
      {-0.5, "-.5"},
      {98.6f, " 98.6"},
      {98.6, " 98.59999999999999"},
      {0.1, " .1"},
      {tenth + 0.2, " .3"},
      {static_cast<Double>(3.1415f) * 4, " 12.56599998474121"},
      {1e15, " 1000000000000000"},
      {1e16, " 1D+16"},
      {1.5e-16, " 1.5D-16"},
      {std::sqrt(2.0), " 1.414213562373095"},
      {0x1p-24, " 5.960464477539062D-08"},
      {0x1p-24f, " 5.960464E-08"},
      {0x1p-11f, " 4.882813E-04"},
      {std::numeric_limits<Single>::max(), " 3.402823E+38"},
      {std::numeric_limits<Double>::max(), " 1.797693134862316D+308"},
      {Long{0}, " 0"},
      {Long{12}, " 12"},
      {Long{-7}, "-7"},
      {std::numeric_limits<Long>::max(), " 2147483647"},
      {std::numeric_limits<Long>::min(), "-2147483648"},
      // Carries and exponents of every width.
      {0.01f, " .01"},  // .009999999776...: the carry passes d1
      {0.99999994f, " .9999999"},
      {1e-10f, " 1E-10"},
      {1e38f, " 1E+38"},
      {std::numeric_limits<Double>::denorm_min(), " 4.940656458412465D-324"},
      {std::numeric_limits<Single>::denorm_min(), " 1.401298E-45"},
      {1e100, " 1D+100"},
      {-1.25e-100, "-1.25D-100"},
      {0.0000001, " .0000001"},
      {1e-16, " .0000000000000001"},
      {1e-17, " 1D-17"},
      {1234567890123456.0, " 1234567890123456"},
      {12345678901234567.0, " 1.234567890123457D+16"},
      // Values that are not finite.
      {std::numeric_limits<Double>::infinity(), " 1.#INF"},
      {-std::numeric_limits<Double>::infinity(), "-1.#INF"},
      {-std::numeric_limits<Single>::infinity(), "-1.#INF"},
      {std::bit_cast<Double>(std::uint64_t{0xFFF8000000000000}), "-1.#IND"},
      {std::bit_cast<Single>(std::uint32_t{0xFFC00000}), "-1.#IND"},
      {std::bit_cast<Double>(std::uint64_t{0x7FF8000000000000}), " 1.#NAN"},
      {std::bit_cast<Double>(std::uint64_t{0xFFF8000000000001}), "-1.#NAN"},
  };
  for (const auto& c : cases) {
    // The index comes from the element's address, so c has to stay a reference. Comparing texts
    // also lets the NaN rows match, which comparing values would not.
    EXPECT_EQ(TextOf(c.Value), c.Text) << "case " << (&c - cases);
  }
}

// Starts a console whose output is not a screen, so a test can compare the exact bytes written,
// including blanks and line ends.
struct RedirectedConsole {
  RedirectedConsole() {
    // Set before the console starts, so that it starts with output already redirected.
    Machine.OutputIsConsole = false;
    StartConsole(Machine.Get());
  }
  MemoryPlatform Machine;
};

TEST(NumberItems, AreTheTextAndOneBlankByTheItemRule) {
  const struct {
    const char* Name;
    // The print calls name no console; they go to the one started last, so the console must be
    // started before this is called.
    void (*Print)();
    const char* Bytes;
  } cases[] = {
      {"a Single and a line end", [] { PrintSingle(100, LineEnd); }, " 100 \r\n"},
      {"items joined on one line",
       [] {
         // Neither string has a blank at its edge: both blanks around 12 come from the number, its
         // sign position and its trailing blank.
         PrintString("These are the only factors of", Joined);
         PrintLong(12, Joined);
         PrintString("plus itself", LineEnd);
       },
       "These are the only factors of 12 plus itself\r\n"},
      {"a Double after a joined string",
       [] {
         PrintString("Answer:", Joined);
         PrintDouble(42, LineEnd);
       },
       "Answer: 42 \r\n"},
      {"a negative number keeps its sign in the sign position", [] { PrintDouble(-2.5, Joined); }, "-2.5 "},
      {"the next zone after a number",
       [] {
         // The 7 takes three columns, then blanks fill the zone. The next item's sign position is
         // column 15, so the 8 lands in column 16.
         PrintLong(7, NextZone);
         PrintLong(8, Joined);
       },
       " 7             8 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh machine for each case keeps earlier output out of the compared bytes.
    RedirectedConsole console;
    c.Print();
    EXPECT_EQ(console.Machine.Output.Bytes, c.Bytes);
  }
}

// 12345 has five digits, so it would still fit in six columns if either the sign or the trailing
// blank were left out of the count. 1234 catches the opposite error, wrapping an item that just
// fits.
TEST(NumberItems, MakeRoomCountsTheSignAndTheBlank) {
  // At column 75 six columns are left: 12345 needs seven, 1234 exactly six.
  const struct {
    Long Value;
    int Row, Column;  // where the item starts
  } cases[] = {{12345, 2, 1}, {1234, 1, 75}};
  for (const auto& c : cases) {
    MemoryPlatform machine;
    StartConsole(machine.Get());
    PrintString(std::string(74, 'a'), Joined);
    PrintLong(c.Value, Joined);
    EXPECT_EQ(machine.Display.Cell(c.Row, c.Column), ' ') << c.Value;
    // The blank sign cell alone would not show where the item went; the first digit right after it
    // does.
    EXPECT_EQ(machine.Display.Cell(c.Row, c.Column + 1), '1') << c.Value;
  }
}

}  // namespace
