// The calculation screens and the menu, run in-process over the in-memory
// platform with redirected streams, compared byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/program_end.h"
#include "shell/menu_screens.h"
#include "tests/support/memory_platform.h"

namespace {

// What one run leaves behind, whether the screen returned or the program ended partway. Output is
// a copy, so it outlives the in-memory machine that RunScreen destroys on return.
struct ScreenRun {
  std::string Output;
  bool Ended = false;  // the program ended (a fatal error, a break, the end)
  // The variables as the screen left them, also after an early end, so a test can check what a
  // screen keeps or clears.
  ProgramVariables Variables;
};

using ScreenOperation = void (*)(ProgramVariables&);

// Runs `screen` with `input` as redirected standard input; the variables
// start as given.
ScreenRun RunScreen(ScreenOperation screen, std::string_view input, ProgramVariables start = {}) {
  // Each run gets a new machine, so state passes between runs only through `start` and the
  // returned Variables. The stream flags and the input are set before StartConsole receives the
  // platform, so the console starts out redirected.
  MemoryPlatform machine;
  machine.InputIsConsole = false;
  machine.OutputIsConsole = false;
  machine.Input.Bytes = input;
  StartConsole(machine.Get());
  ScreenRun run;
  run.Variables = start;
  try {
    // A fatal error or a quit leaves the screen by throwing ProcessEnded. That type alone is
    // caught, so another exception still fails the test. The output is read after the catch, which
    // keeps the text written before the end.
    screen(run.Variables);
  } catch (const ProcessEnded&) {
    run.Ended = true;
  }
  run.Output = machine.Output.Bytes;
  return run;
}

// The trailing space counts, because the typed answer is echoed right after it. Being a
// string_view, it has to be wrapped in std::string before it can be joined with +.
constexpr std::string_view AskAnotherLine = "Do another calculation? (Y/N)? ";

// One scripted conversation. Output holds the echo of each line read as well as the prompts, with
// "\r\n" where Input has "\n". Single keys taken by a pause are not echoed, so they appear in
// Input alone.
struct ScreenCase {
  const char* Name;
  ScreenOperation Operation;
  std::string_view Input;
  std::string_view Output;
};

class ScreenFlows : public testing::TestWithParam<ScreenCase> {};

// The input of a flow must end with an answer that makes the screen return. If it ran dry first,
// the program would end with a report and Ended would be true.
TEST_P(ScreenFlows, PrintExactly) {
  const ScreenCase& c = GetParam();
  ScreenRun run = RunScreen(c.Operation, c.Input);
  EXPECT_FALSE(run.Ended);
  EXPECT_EQ(run.Output, c.Output);
}

// The circle rows pin the Single 3.1415: diameter 10 gives 25 x 3.141499996185303 =
// 78.53749990463257. An empty number reads as 0, and an empty answer to the Y/N question repeats
// the screen. In the calculator rows the k or x after the second number is the pause key. Carrying
// on goes 6 x 7 = 42, then 42 - 2 = 40; operator 2.5 matches nothing, so 40 is shown again. An
// unrecognised reply such as C asks again and loses the carried number, so adding 1 gives 1, not
// 43.
const ScreenCase Flows[] = {
    {"FahrenheitBoiling", FahrenheitToCelsiusScreen, "212\nn\n",
     "What will the Fahrenheit temperature be? 212\r\nThe Celsius temperature would then be: 100 \r\n"
     "Do another calculation? (Y/N)? n\r\n"},
    {"FahrenheitZeroAndEmpty", FahrenheitToCelsiusScreen, "0\nY\n\nN\n",
     "What will the Fahrenheit temperature be? 0\r\nThe Celsius temperature would then be:-17.77778 \r\n"
     "Do another calculation? (Y/N)? Y\r\n"
     "What will the Fahrenheit temperature be? \r\nThe Celsius temperature would then be:-17.77778 \r\n"
     "Do another calculation? (Y/N)? N\r\n"},
    {"CelsiusBody", CelsiusToFahrenheitScreen, "37\n\n-40\nn\n",
     "What will the Celsius temperature be? 37\r\nThe Fahrenheit temperature would then be: 98.6 \r\n"
     "Do another calculation? (Y/N)? \r\n"
     "What will the Celsius temperature be? -40\r\nThe Fahrenheit temperature would then be:-40 \r\n"
     "Do another calculation? (Y/N)? n\r\n"},
    // The constant is the Single 1.8 (1.7999999523162842): with the Double
    // 1.8 these would print 8200.4 and -687.82.
    {"CelsiusSingleConstant", CelsiusToFahrenheitScreen, "4538\ny\n-399.9\nn\n",
     "What will the Celsius temperature be? 4538\r\nThe Fahrenheit temperature would then be: 8200.399 \r\n"
     "Do another calculation? (Y/N)? y\r\n"
     "What will the Celsius temperature be? -399.9\r\nThe Fahrenheit temperature would then be:-687.8199 \r\n"
     "Do another calculation? (Y/N)? n\r\n"},
    {"CelsiusBoilingAndEmpty", CelsiusToFahrenheitScreen, "100\ny\n\nn\n",
     "What will the Celsius temperature be? 100\r\nThe Fahrenheit temperature would then be: 212 \r\n"
     "Do another calculation? (Y/N)? y\r\n"
     "What will the Celsius temperature be? \r\nThe Fahrenheit temperature would then be: 32 \r\n"
     "Do another calculation? (Y/N)? n\r\n"},
    {"CircleTen", CircleScreen, "10\nn\n",
     "Whats the circle diameter? 10\r\nArea: 78.53749990463257 \r\nCircumference: 31.41499996185303 \r\n"
     "Do another calculation? (Y/N)? n\r\n"},
    {"CircleNegativeTwo", CircleScreen, "-2\nn\n",
     "Whats the circle diameter? -2\r\nArea: 3.141499996185303 \r\nCircumference:-6.282999992370605 \r\n"
     "Do another calculation? (Y/N)? n\r\n"},
    {"PowerWholeAndRoot", PowerScreen, "2\n10\ny\n4\n.5\n\n\n\nn\n",
     "whats the number you want to change the power? 2\r\nWhats the power you want it to be changed to? 10\r\n"
     " Answer: 1024 \r\nDo another calculation? (Y/N)? y\r\n"
     "whats the number you want to change the power? 4\r\nWhats the power you want it to be changed to? .5\r\n"
     " Answer: 2 \r\nDo another calculation? (Y/N)? \r\n"
     "whats the number you want to change the power? \r\nWhats the power you want it to be changed to? \r\n"
     " Answer: 1 \r\nDo another calculation? (Y/N)? n\r\n"},
    {"PowerInfinityGoesOn", PowerScreen, "10\n5000\nn\n",
     "whats the number you want to change the power? 10\r\nWhats the power you want it to be changed to? 5000\r\n"
     " Answer: 1.#INF \r\nDo another calculation? (Y/N)? n\r\n"},
    {"HypotenuseRepeatsOnYesOnly", HypotenuseScreen, "3\n4\n yes \n-3\n4\nYes\n",
     "One side of a Triangle? 3\r\nAnother side of a Triangle? 4\r\nHypotenuse is 5 \r\n"
     "Another calculation (type 'yes' to continue)?  yes \r\n"
     "One side of a Triangle? -3\r\nAnother side of a Triangle? 4\r\nHypotenuse is 5 \r\n"
     "Another calculation (type 'yes' to continue)? Yes\r\n"},
    {"MissingSide", MissingSideScreen, "5\n3\nyes\n\n\ny\n",
     "Hypotenuse? 5\r\nOne side of a triangle? 3\r\nThe missing side is 4 \r\n"
     "Another calculation (type 'yes' to continue)? yes\r\n"
     "Hypotenuse? \r\nOne side of a triangle? \r\nThe missing side is 0 \r\n"
     "Another calculation (type 'yes' to continue)? y\r\n"},
    {"CalculatorCarriesTheAnswer", CalculatorScreen, "6\n1\n7\nkc\n2\n2\nxn\n1\n2.5\n3\nxq\n",
     "What will the first number be? 6\r\n\r\n<1> Multiply, <2> Subtract, <3> Divide, <4> add? 1\r\n\r\n"
     "What will the second number be? 7\r\n\r\nAnswer: 42 \r\n\r\n"
     "(C)ontinue, (N)ew, (Q)uit? c\r\n"
     "<1> Multiply, <2> Subtract, <3> Divide, <4> add? 2\r\n\r\nWhat will the second number be? 2\r\n\r\n"
     "Answer: 40 \r\n\r\n(C)ontinue, (N)ew, (Q)uit? n\r\n"
     "What will the first number be? 1\r\n\r\n<1> Multiply, <2> Subtract, <3> Divide, <4> add? 2.5\r\n\r\n"
     "What will the second number be? 3\r\n\r\nAnswer: 40 \r\n\r\n(C)ontinue, (N)ew, (Q)uit? q\r\n"},
    // 0 x -5 and 0 / -5 are a negative zero, which prints as zero.
    {"CalculatorNegativeZeroIsZero", CalculatorScreen, "0\n1\n-5\nkn\n0\n3\n-5\nkq\n",
     "What will the first number be? 0\r\n\r\n<1> Multiply, <2> Subtract, <3> Divide, <4> add? 1\r\n\r\n"
     "What will the second number be? -5\r\n\r\nAnswer: 0 \r\n\r\n(C)ontinue, (N)ew, (Q)uit? n\r\n"
     "What will the first number be? 0\r\n\r\n<1> Multiply, <2> Subtract, <3> Divide, <4> add? 3\r\n\r\n"
     "What will the second number be? -5\r\n\r\nAnswer: 0 \r\n\r\n(C)ontinue, (N)ew, (Q)uit? q\r\n"},
    {"CalculatorUnrecognisedAnswerDropsFirst", CalculatorScreen, "6\n1\n7\nkC\n\nc\n4\n1\nkq\n",
     "What will the first number be? 6\r\n\r\n<1> Multiply, <2> Subtract, <3> Divide, <4> add? 1\r\n\r\n"
     "What will the second number be? 7\r\n\r\nAnswer: 42 \r\n\r\n"
     "(C)ontinue, (N)ew, (Q)uit? C\r\n(C)ontinue, (N)ew, (Q)uit? \r\n(C)ontinue, (N)ew, (Q)uit? c\r\n"
     "<1> Multiply, <2> Subtract, <3> Divide, <4> add? 4\r\n\r\nWhat will the second number be? 1\r\n\r\n"
     "Answer: 1 \r\n\r\n(C)ontinue, (N)ew, (Q)uit? q\r\n"},
};

// Name becomes the last part of the test's name, as in Screens/ScreenFlows.PrintExactly/CircleTen.
// GoogleTest needs it unique within the suite and made of letters, digits and underscores, so a
// new row must follow that.
INSTANTIATE_TEST_SUITE_P(Screens, ScreenFlows, testing::ValuesIn(Flows),
                         [](const auto& param) { return std::string(param.param.Name); });

TEST(CalculatorScreen, KeepsTheAnswerAcrossVisits) {
  ProgramVariables start;
  start.CalcAnswer = 17;
  // Operator 0 matches none of the four, so nothing is calculated and the 17 from `start` has to
  // be printed and returned unchanged. The k answers the pause and q leaves the screen.
  ScreenRun run = RunScreen(CalculatorScreen, "1\n0\n1\nkq\n", start);
  EXPECT_NE(run.Output.find("Answer: 17 \r\n"), std::string::npos) << run.Output;
  EXPECT_EQ(run.Variables.CalcAnswer, 17);
}

// A conversation that ends in a fatal error. The address in the report is not fixed by the test,
// so the expected text stops just before it and the rest is checked by shape.
struct FaultCase {
  const char* Name;
  ScreenOperation Operation;
  std::string_view Input;
  std::string_view OutputStart;  // everything up to the report's location
};

class ScreenFaults : public testing::TestWithParam<FaultCase> {};

TEST_P(ScreenFaults, EndWithTheReport) {
  const FaultCase& c = GetParam();
  ScreenRun run = RunScreen(c.Operation, c.Input);
  EXPECT_TRUE(run.Ended);
  // The 11 is nine characters of XXXX:XXXX plus "\r\n". This is an ASSERT because the substr and
  // index calls below need that many characters to exist.
  ASSERT_GE(run.Output.size(), c.OutputStart.size() + 11) << run.Output;
  EXPECT_EQ(run.Output.substr(0, c.OutputStart.size()), c.OutputStart);
  // XXXX:XXXX and the line end, nothing else: no pause with redirected streams.
  std::string rest = run.Output.substr(c.OutputStart.size());
  // The size is compared for equality, so text after the report, such as a pause prompt, fails
  // here. The colon at index 4 and the line end at index 9 then fix the shape; the address digits
  // themselves are not compared.
  EXPECT_EQ(rest.size(), 11u) << rest;
  EXPECT_EQ(rest[4], ':');
  EXPECT_EQ(rest.substr(9), "\r\n");
}

// Each report is preceded by "\r\n", which shows as a blank line after a finished line but merely
// ends an open one such as " Answer:". The inputs sit just past a limit: 2E38 x 1.8 is 3.6E38,
// above the Single maximum of about 3.4E38, and 1E200 squared is above the Double maximum of about
// 1.8E308. Note the pairs that differ: 5 / 0 is a division by zero but 0 / 0 an overflow, and 10
// to the 400 overflows here while 10 to the 5000 prints 1.#INF in Flows.
const FaultCase Faults[] = {
    {"CelsiusOverflow", CelsiusToFahrenheitScreen, "2E38\n",
     "What will the Celsius temperature be? 2E38\r\n\r\nOverflow in module QUORB    at address "},
    {"DivisionByZero", CalculatorScreen, "5\n3\n0\n",
     "What will the first number be? 5\r\n\r\n<1> Multiply, <2> Subtract, <3> Divide, <4> add? 3\r\n\r\n"
     "What will the second number be? 0\r\n\r\nDivision by zero in module QUORB    at address "},
    {"ZeroByZero", CalculatorScreen, "0\n3\n0\n",
     "What will the first number be? 0\r\n\r\n<1> Multiply, <2> Subtract, <3> Divide, <4> add? 3\r\n\r\n"
     "What will the second number be? 0\r\n\r\nOverflow in module QUORB    at address "},
    {"ProductOverflow", CalculatorScreen, "1E200\n1\n1E200\n",
     "What will the first number be? 1E200\r\n\r\n<1> Multiply, <2> Subtract, <3> Divide, <4> add? 1\r\n\r\n"
     "What will the second number be? 1E200\r\n\r\nOverflow in module QUORB    at address "},
    {"ZeroToNegativePower", PowerScreen, "0\n-1\n",
     "whats the number you want to change the power? 0\r\nWhats the power you want it to be changed to? -1\r\n"
     " Answer:\r\nIllegal function call in module QUORB    at address "},
    {"PowerOverflow", PowerScreen, "10\n400\n",
     "whats the number you want to change the power? 10\r\nWhats the power you want it to be changed to? 400\r\n"
     " Answer:\r\nOverflow in module QUORB    at address "},
    {"SideLongerThanHypotenuse", MissingSideScreen, "3\n5\n",
     "Hypotenuse? 3\r\nOne side of a triangle? 5\r\n\r\nIllegal function call in module QUORB    at address "},
    {"EndOfInputInALine", FahrenheitToCelsiusScreen, "21",
     "What will the Fahrenheit temperature be? 21\r\nInput past end of file in module QUORB    at address "},
};

INSTANTIATE_TEST_SUITE_P(Screens, ScreenFaults, testing::ValuesIn(Faults),
                         [](const auto& param) { return std::string(param.param.Name); });

// Squaring 1E200 directly gives 1E400, which no Double holds, so a plain root of the sum of
// squares would fail. The expected result is 1E200 times the root of 2, printed with a D exponent.
TEST(HypotenuseScreen, HugeSidesStayWithinRange) {
  ScreenRun run = RunScreen(HypotenuseScreen, "1E200\n1E200\nno\n");
  EXPECT_NE(run.Output.find("Hypotenuse is 1.414213562373095D+200 \r\n"), std::string::npos) << run.Output;
  // The first side was 1E200 and the result about 1.41E200, yet both variables must read 0 once
  // the screen returns.
  EXPECT_EQ(run.Variables.TriangleFirst, 0);
  EXPECT_EQ(run.Variables.HypotenuseResult, 0);
}

// The factor listing against the plain trial loop it replaces: every divisor
// below N, rising, each after its own key.
std::string TrialLoopListing(Long n) {
  // Starts with the prompt and the echoed number. The key pressed after each factor leaves no
  // trace in the expected text.
  std::string text =
      "What is the number you are testing (Please enter a integer above 0)? " + std::to_string(n) + "\r\n";
  // The bound leaves out n itself. For 6 this lists 1, 2 and 3; for 1 the loop does not run and
  // the listing is empty.
  for (Long d = 1; d < n; ++d)
    if (n % d == 0) text += " " + std::to_string(d) + " \r\n";
  // The final n is the echoed answer to the closing question, so input compared with this text
  // must end in "n\n".
  return text + "\r\nThese are the only factors of " + std::to_string(n) + " plus itself\r\n" +
         std::string(AskAnotherLine) + "n\r\n";
}

std::string FactorRun(Long n) {
  // Surplus keys are not consumed by the listing and run into the answer to the closing question.
  // Callers can therefore compare the start of the output, but not its tail.
  std::string keys(2048, 'k');  // one key per factor listed; more than any number here has
  std::string input = std::to_string(n) + "\n";
  ScreenRun probe = RunScreen(FactorScreen, input + keys + "n\n");
  return probe.Output;
}

TEST(FactorScreen, ListsWhatTheTrialLoopListsForEveryNumberUpToThreeThousand) {
  for (Long n = 1; n <= 3000; ++n) {
    // Exactly as many keys as factors below n, so the closing answer is n.
    std::string expected = TrialLoopListing(n);
    Long factors = 0;
    // Counts by the same rule as TrialLoopListing, giving 3 for 6. With one key too few, the n
    // would be taken as a key; with one too many, a space would be echoed before the n.
    for (Long d = 1; d < n; ++d) factors += (n % d == 0);
    ScreenRun run =
        RunScreen(FactorScreen, std::to_string(n) + "\n" + std::string(static_cast<std::size_t>(factors), ' ') + "n\n");
    // ASSERT stops at the first number that differs, instead of reporting up to 3000 long
    // listings.
    ASSERT_EQ(run.Output, expected) << n;
  }
}

// The divisors below n from its prime factors, sorted: a different way to the
// same list, fast enough for the largest Longs.
std::vector<Long> DivisorsFromPrimeFactors(Long n) {
  // Grows from 1 by multiplying in one prime at a time. For 12, the prime 2 turns {1} into {1, 2,
  // 4}, and the remaining 3 adds 3, 6 and 12; sorting and dropping 12 leaves 1, 2, 3, 4, 6.
  std::vector<Long> divisors{1};
  Long rest = n;
  // The product is widened because p can reach 46341 for the largest numbers, and its square,
  // 2147488281, is past 2147483647. `rest` shrinks as primes are divided out, which ends the loop
  // early.
  for (Long p = 2; static_cast<long long>(p) * p <= rest; ++p) {
    // Fixed before any push, so each power of p multiplies just the divisors that do not contain
    // p. Using the growing size would produce duplicates.
    std::size_t count = divisors.size();
    long long power = 1;
    while (rest % p == 0) {
      rest /= p;
      power *= p;
      // Indexes are used because push_back may move the elements. The product is formed as a long
      // long, and it fits a Long again since it divides n.
      for (std::size_t i = 0; i < count; ++i) divisors.push_back(static_cast<Long>(divisors[i] * power));
    }
  }
  // What is left above 1 is a single prime larger than the root of what remained. For the prime
  // 2147483647 that is the whole number, so the list becomes {1, n} and ends as {1}.
  if (rest > 1) {
    std::size_t count = divisors.size();
    for (std::size_t i = 0; i < count; ++i)
      divisors.push_back(static_cast<Long>(divisors[i] * static_cast<long long>(rest)));
  }
  // The divisors are built out of order. Sorting gives the rising order the screen must print and
  // puts n last, where pop_back removes it.
  std::sort(divisors.begin(), divisors.end());
  divisors.pop_back();  // n itself
  return divisors;
}

TEST(FactorScreen, ListsLargeNumbersInRisingOrderWithAllTheirDigits) {
  // 16777216 is the largest number a Single divisor could reach; the others
  // lie beyond it, with factors of eight and more digits.
  for (Long n : {16777216, 16777217, 2147483647, 2147483646, 2147483644, 1073741824, 999999937 * 2}) {
    std::string expected;
    // For 999999937 * 2 this expects 1, 2 and 999999937, each with all its digits and no exponent.
    for (Long d : DivisorsFromPrimeFactors(n)) expected += " " + std::to_string(d) + " \r\n";
    std::string head =
        "What is the number you are testing (Please enter a integer above 0)? " + std::to_string(n) + "\r\n";
    std::string output = FactorRun(n);
    // The offsets below are counted from the end of the prompt line, so they mean nothing unless
    // this part matches.
    ASSERT_EQ(output.substr(0, head.size()), head);
    EXPECT_EQ(output.substr(head.size(), expected.size()), expected) << n;
    // A further factor would begin with a space, so a line end right here shows that the listing
    // stops where it should.
    EXPECT_EQ(output.substr(head.size() + expected.size(), 2), "\r\n") << n;
  }
}

TEST(FactorScreen, NumbersBelowOneAskAgain) {
  // 0, -5 and an empty line each bring the prompt back without a message. 1 is accepted but has no
  // factor below itself, so no key is supplied before the closing n.
  ScreenRun run = RunScreen(FactorScreen, "0\n-5\n\n1\nn\n");
  std::string prompt = "What is the number you are testing (Please enter a integer above 0)? ";
  EXPECT_EQ(run.Output, prompt + "0\r\n" + prompt + "-5\r\n" + prompt + "\r\n" + prompt +
                            "1\r\n\r\nThese are the only factors of 1 plus itself\r\n" + std::string(AskAnotherLine) +
                            "n\r\n");
}

// Stops before the "? " prompt, because a rejected entry prints the prompt again without the menu.
// The tests add the prompt and the echoed choice themselves.
const std::string Menu =
    "                        Quorbinette V1.02\r\n\r\n<1> Fahrenheit to Celsius\r\n<2> Celcius to Fahrenheit\r\n"
    "<3> Find Factors of a number\r\n<4> Multiply, subtract, add, and divide numbers\r\n"
    "<5> Find a power of a number\r\n<6> Find the area and circumference of a circle using the diameter\r\n"
    "<7> Find the hypotenuse of a Triangle using Pythagoras' Theorem\r\n"
    "<8> Find a side of a Triangle using Pythagoras' Theorem\r\n<0> Quit\r\n";
// Printed after choice 0, just before the program ends.
constexpr std::string_view Farewell = "Thanks for using Quorbinette, hope it helped you.\r\n";

TEST(MainMenu, DrawsTheMenuAndQuitsOnZero) {
  // The lambda captures nothing, so it converts to the plain function pointer RunScreen takes. The
  // three entries cover three paths: text that is no number asks again in place, 9 redraws the
  // whole menu, and 0 says farewell and ends the program.
  ScreenRun run = RunScreen([](ProgramVariables& v) { MainMenu(v); }, "abc\n9\n0\n");
  EXPECT_TRUE(run.Ended);
  EXPECT_EQ(run.Output, Menu + "? abc\r\n\r\nRedo from start\r\n? 9\r\n" + Menu + "? 0\r\n" + std::string(Farewell));
}

// The choice is compared by value: 2.5 is no choice, 7.0 is choice 7, and an
// empty line is 0.  After the screen the menu is drawn again.
TEST(MainMenu, DispatchesByValue) {
  // The sides 3 and 4 and the answer "no" belong to the hypotenuse screen that 7.0 opens. The
  // final empty line is read by the redrawn menu and quits, which is why Ended is expected.
  ScreenRun run = RunScreen([](ProgramVariables& v) { MainMenu(v); }, "2.5\n7.0\n3\n4\nno\n\n");
  EXPECT_TRUE(run.Ended);
  EXPECT_EQ(run.Output,
            Menu + "? 2.5\r\n" + Menu +
                "? 7.0\r\nOne side of a Triangle? 3\r\nAnother side of a Triangle? 4\r\nHypotenuse is 5 \r\n"
                "Another calculation (type 'yes' to continue)? no\r\n" +
                Menu + "? \r\n" + std::string(Farewell));
}

// Numbers that are none of the choices redraw the menu with no message:
// negative ones, and one that would round to a choice.
TEST(MainMenu, OtherNumbersRedrawTheMenu) {
  for (std::string choice : {"-1", "-7", "8.5"}) {
    // The closing 0 ends the run. The second copy of the menu in the expected output proves that
    // the first entry neither quit nor opened a screen.
    ScreenRun run = RunScreen([](ProgramVariables& v) { MainMenu(v); }, choice + "\n0\n");
    EXPECT_TRUE(run.Ended);
    EXPECT_EQ(run.Output, Menu + "? " + choice + "\r\n" + Menu + "? 0\r\n" + std::string(Farewell)) << choice;
  }
}

}  // namespace
