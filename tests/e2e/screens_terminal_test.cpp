// The eight screens on a pseudo-terminal: what a user types, and the rows the
// terminal then shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/program_runs.h"

namespace {

// Types `Send`, then waits until row `Row` reads `Text` (trailing blanks removed).
struct Step {
  // An empty Send types nothing and only waits for one more row, as Circle does for its area.
  std::string_view Send;
  int Row;
  std::string_view Text;
};

struct Flow {
  const char* Name;
  // Run in order on one session, each from the screen the last one left. A row that already reads
  // Text passes at once, so an answer expected twice running needs a step between that sees the
  // row blank.
  std::vector<Step> Steps;
};

class ScreensOnTheTerminal : public testing::TestWithParam<Flow> {};

// Typing starts once the menu prompt shows. The first step that fails ends the test, as later keys
// would go to the wrong screen.
TEST_P(ScreensOnTheTerminal, ShowWhatTheUserExpects) {
  TerminalSession session;
  ASSERT_TRUE(session.WaitForRow(12, "?")) << session.Screen();
  for (const Step& step : GetParam().Steps) {
    session.Send(step.Send);
    ASSERT_TRUE(session.WaitForRow(step.Row, step.Text))
        << "after typing \"" << step.Send << "\", row " << step.Row << " should read \"" << step.Text << "\":\n"
        << session.Screen();
  }
  // Every flow ends back at the menu, which then quits.
  ASSERT_TRUE(session.WaitForRow(1, TitleRow)) << session.Screen();
  session.Send("0\r");
  ProcessEnd end = session.WaitForExit();
  EXPECT_TRUE(end.Exited);
  EXPECT_EQ(end.ExitStatus, 0);
}

// An empty number counts as 0: in the first flow one Enter repeats the screen, blanking row 2, and
// the next gives -17.77778. "xx" passes factor 3 on row 4 to reach 4 on row 5. The calculator
// carries 6 * 7 = 42 into 42 - 2 = 40, its rows one higher without the first question. The square
// of 1E200 is beyond a double, yet the hypotenuse must still come out; there "yes" repeats and
// "YES" leaves, so case counts.
const Flow Flows[] = {
    {"FahrenheitToCelsius",
     {{"1\r", 1, "What will the Fahrenheit temperature be?"},
      {"212\r", 2, "The Celsius temperature would then be: 100"},
      {"Y\r", 1, "What will the Fahrenheit temperature be?"},
      {"0\r", 2, "The Celsius temperature would then be:-17.77778"},
      {"\r", 2, ""},
      {"\r", 2, "The Celsius temperature would then be:-17.77778"},
      {"N\r", 12, "?"}}},
    {"CelsiusToFahrenheit",
     {{"2\r", 1, "What will the Celsius temperature be?"},
      {"37\r", 2, "The Fahrenheit temperature would then be: 98.6"},
      {"\r", 2, ""},
      {"-40\r", 2, "The Fahrenheit temperature would then be:-40"},
      {"n\r", 12, "?"}}},
    {"FactorsOneKeyEach",
     {{"3\r", 1, "What is the number you are testing (Please enter a integer above 0)?"},
      {"12\r", 2, " 1"},
      {"x", 3, " 2"},
      {"xx", 5, " 4"},
      {"x", 6, " 6"},
      {"x", 8, "These are the only factors of 12 plus itself"},
      {"n\r", 12, "?"}}},
    {"CalculatorContinuesWithTheAnswer",
     {{"4\r", 1, "What will the first number be?"},
      {"6\r", 3, "<1> Multiply, <2> Subtract, <3> Divide, <4> add?"},
      {"1\r", 5, "What will the second number be?"},
      {"7\r", 7, "Answer: 42"},
      {"x", 1, "(C)ontinue, (N)ew, (Q)uit?"},
      {"c\r", 2, "<1> Multiply, <2> Subtract, <3> Divide, <4> add?"},
      {"2\r", 4, "What will the second number be?"},
      {"2\r", 6, "Answer: 40"},
      {"x", 1, "(C)ontinue, (N)ew, (Q)uit?"},
      {"q\r", 12, "?"}}},
    {"Power",
     {{"5\r", 1, "whats the number you want to change the power?"},
      {"2\r", 2, "Whats the power you want it to be changed to?"},
      {"10\r", 3, " Answer: 1024"},
      {"y\r", 1, "whats the number you want to change the power?"},
      {"10\r5000\r", 3, " Answer: 1.#INF"},
      {"n\r", 12, "?"}}},
    {"Circle",
     {{"6\r", 1, "Whats the circle diameter?"},
      {"10\r", 3, "Circumference: 31.41499996185303"},
      {"", 2, "Area: 78.53749990463257"},
      {"n\r", 12, "?"}}},
    {"HypotenuseRepeatsOnYes",
     {{"7\r", 1, "One side of a Triangle?"},
      {"3\r4\r", 3, "Hypotenuse is 5"},
      {"yes\r", 3, ""},
      {"1E200\r1E200\r", 3, "Hypotenuse is 1.414213562373095D+200"},
      {"YES\r", 12, "?"}}},
    {"MissingSide", {{"8\r", 1, "Hypotenuse?"}, {"5\r3\r", 3, "The missing side is 4"}, {"y\r", 12, "?"}}},
};

// Makes one test per flow; Name ends the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Screens, ScreensOnTheTerminal, testing::ValuesIn(Flows),
                         [](const auto& param) { return std::string(param.param.Name); });

}  // namespace
