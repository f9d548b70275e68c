// One session through every screen, as a script drives the built program:
// input from a file with LF line ends, output into a file, compared byte for
// byte.
#include <gtest/gtest.h>

#include "tests/e2e/program_runs.h"

namespace {

// Scripts choices 1 to 8 and then 0 in a single run, so each screen must hand control back to the
// menu with the input at the right byte. One byte too many or too few taken by a screen shifts the
// answers of those after it.
TEST(RedirectedSession, ThroughEveryScreen) {
  const std::string menu = MenuOutput();
  const std::string again = "Do another calculation? (Y/N)? ";
  // Key waits take single bytes that are not echoed: "abcde" goes to the five factor lines of 12,
  // leaving "n" for the question. In the calculator each "k" is such a key; "c" then carries 42
  // on, and 42 - 2 gives 40.
  const std::string input =
      "1\n212\nn\n"
      "2\n37\nn\n"
      "3\n12\nabcden\n"
      "4\n6\n1\n7\nkc\n2\n2\nkq\n"
      "5\n2\n10\nn\n"
      "6\n10\nn\n"
      "7\n3\n4\nno\n"
      "8\n5\n3\nno\n"
      "0\n";
  // Typed answers appear here because the program echoes them itself, ending lines with CR LF
  // although the input has LF. The circle's digits come from 3.1415 in single precision, about
  // 3.1414999962, times 25 and times 10.
  const std::string expected =
      menu + "1\r\n" +
      "What will the Fahrenheit temperature be? 212\r\nThe Celsius temperature would then be: 100 \r\n" + again +
      "n\r\n" + menu + "2\r\n" +
      "What will the Celsius temperature be? 37\r\nThe Fahrenheit temperature would then be: 98.6 \r\n" + again +
      "n\r\n" + menu + "3\r\n" +
      "What is the number you are testing (Please enter a integer above 0)? 12\r\n"
      " 1 \r\n 2 \r\n 3 \r\n 4 \r\n 6 \r\n\r\nThese are the only factors of 12 plus itself\r\n" +
      again + "n\r\n" + menu + "4\r\n" +
      "What will the first number be? 6\r\n\r\n<1> Multiply, <2> Subtract, <3> Divide, <4> add? 1\r\n\r\n"
      "What will the second number be? 7\r\n\r\nAnswer: 42 \r\n\r\n(C)ontinue, (N)ew, (Q)uit? c\r\n"
      "<1> Multiply, <2> Subtract, <3> Divide, <4> add? 2\r\n\r\nWhat will the second number be? 2\r\n\r\n"
      "Answer: 40 \r\n\r\n(C)ontinue, (N)ew, (Q)uit? q\r\n" +
      menu + "5\r\n" +
      "whats the number you want to change the power? 2\r\nWhats the power you want it to be changed to? 10\r\n"
      " Answer: 1024 \r\n" +
      again + "n\r\n" + menu + "6\r\n" +
      "Whats the circle diameter? 10\r\nArea: 78.53749990463257 \r\nCircumference: 31.41499996185303 \r\n" + again +
      "n\r\n" + menu + "7\r\n" +
      "One side of a Triangle? 3\r\nAnother side of a Triangle? 4\r\nHypotenuse is 5 \r\n"
      "Another calculation (type 'yes' to continue)? no\r\n" +
      menu + "8\r\n" +
      "Hypotenuse? 5\r\nOne side of a triangle? 3\r\nThe missing side is 4 \r\n"
      "Another calculation (type 'yes' to continue)? no\r\n" +
      menu + "0\r\n" + std::string(FarewellRow) + "\r\n";
  RedirectedRun run = RunRedirected(input);
  // Exited is false after a timeout as well as after a signal, and ExitStatus means nothing then.
  ASSERT_TRUE(run.End.Exited);
  EXPECT_EQ(run.End.ExitStatus, 0);
  EXPECT_EQ(run.Output, expected);
}

}  // namespace
