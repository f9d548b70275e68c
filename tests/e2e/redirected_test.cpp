// The built program with standard input and output redirected, and no
// terminal at all: its whole output, byte for byte, and how it ends.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <regex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include "tests/e2e/program_runs.h"

namespace {

const std::string Menu = MenuOutput();
const std::string Farewell = std::string(FarewellRow) + "\r\n";
const std::string ContinueQuestion = "(C)ontinue, (N)ew, (Q)uit? ";
// Choice 4, 6 times 7, up to the question after the key wait.
const std::string CalculatorSixTimesSeven =
    "4\r\nWhat will the first number be? 6\r\n\r\n<1> Multiply, <2> Subtract, <3> Divide, <4> add? 1\r\n\r\n"
    "What will the second number be? 7\r\n\r\nAnswer: 42 \r\n\r\n" +
    ContinueQuestion;

struct RedirectedCase {
  const char* Name;
  EnvironmentEntries Environment;
  std::string Input;
  std::string Output;  // "@" stands for a fault location
};

void PrintTo(const RedirectedCase& c, std::ostream* out) { *out << c.Name; }

class Redirected : public testing::TestWithParam<RedirectedCase> {};

// Every way out ends with status 0 at once: no exit pause without a console.
TEST_P(Redirected, WritesExactlyAndEndsAtOnce) {
  const RedirectedCase& c = GetParam();
  RedirectedRun run = RunRedirected(c.Input, c.Environment);
  ASSERT_TRUE(run.End.Ended) << "still running; output so far:\n" << run.Output;
  EXPECT_TRUE(run.End.Exited) << "signal " << run.End.Signal;
  EXPECT_EQ(run.End.ExitStatus, 0);
  EXPECT_TRUE(MatchesWithLocations(run.Output, c.Output)) << "output:\n"
                                                          << testing::PrintToString(run.Output) << "\nexpected:\n"
                                                          << testing::PrintToString(c.Output);
  EXPECT_EQ(run.Output.find("Hit any key"), std::string::npos);
  EXPECT_LT(run.Seconds, 2.0);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, Redirected,
    testing::Values(
        RedirectedCase{"ZeroQuits", {}, "0\n", Menu + "0\r\n" + Farewell},
        RedirectedCase{"EmptyLineQuits", {}, "\n", Menu + "\r\n" + Farewell},
        RedirectedCase{
            "NotANumberIsAskedAgain", {}, "abc\n0\n", Menu + "abc\r\n\r\nRedo from start\r\n? 0\r\n" + Farewell},
        RedirectedCase{"UnknownChoiceRedrawsTheMenu", {}, "9\n0\n", Menu + "9\r\n" + Menu + "0\r\n" + Farewell},
        RedirectedCase{
            "EndOfInputAtTheMenu", {}, "", Menu + "\r\nInput past end of file in module QUORB    at address @\r\n"},
        RedirectedCase{"CelsiusOverflow",
                       {},
                       "2\n2E38\n",
                       Menu + "2\r\nWhat will the Celsius temperature be? 2E38\r\n"
                              "\r\nOverflow in module QUORB    at address @\r\n"},
        RedirectedCase{"CalculatorDivisionByZero",
                       {},
                       "4\n5\n3\n0\n",
                       Menu + "4\r\nWhat will the first number be? 5\r\n\r\n"
                              "<1> Multiply, <2> Subtract, <3> Divide, <4> add? 3\r\n\r\n"
                              "What will the second number be? 0\r\n"
                              "\r\nDivision by zero in module QUORB    at address @\r\n"},
        RedirectedCase{"PowerOfZeroToMinusOne",
                       {},
                       "5\n0\n-1\n",
                       Menu + "5\r\nwhats the number you want to change the power? 0\r\n"
                              "Whats the power you want it to be changed to? -1\r\n Answer:"
                              "\r\nIllegal function call in module QUORB    at address @\r\n"},
        RedirectedCase{"CalculatorZeroByZero",
                       {},
                       "4\n0\n3\n0\n",
                       Menu + "4\r\nWhat will the first number be? 0\r\n\r\n"
                              "<1> Multiply, <2> Subtract, <3> Divide, <4> add? 3\r\n\r\n"
                              "What will the second number be? 0\r\n"
                              "\r\nOverflow in module QUORB    at address @\r\n"},
        RedirectedCase{"CalculatorAnswerBeyondDouble",
                       {},
                       "4\n1E200\n1\n1E200\n",
                       Menu + "4\r\nWhat will the first number be? 1E200\r\n\r\n"
                              "<1> Multiply, <2> Subtract, <3> Divide, <4> add? 1\r\n\r\n"
                              "What will the second number be? 1E200\r\n"
                              "\r\nOverflow in module QUORB    at address @\r\n"},
        // Stored beyond the Double range, and beyond the range of the power
        // operation itself.
        RedirectedCase{"PowerResultBeyondDouble",
                       {},
                       "5\n10\n400\n",
                       Menu + "5\r\nwhats the number you want to change the power? 10\r\n"
                              "Whats the power you want it to be changed to? 400\r\n Answer:"
                              "\r\nOverflow in module QUORB    at address @\r\n"},
        RedirectedCase{"PowerBeyondItsRange",
                       {},
                       "5\n10\n10000\n",
                       Menu + "5\r\nwhats the number you want to change the power? 10\r\n"
                              "Whats the power you want it to be changed to? 10000\r\n Answer:"
                              "\r\nOverflow in module QUORB    at address @\r\n"},
        RedirectedCase{"CircleAreaBeyondDouble",
                       {},
                       "6\n1E155\n",
                       Menu + "6\r\nWhats the circle diameter? 1E155\r\n"
                              "\r\nOverflow in module QUORB    at address @\r\n"},
        RedirectedCase{"HypotenuseBeyondDouble",
                       {},
                       "7\n1.5E308\n1.5E308\n",
                       Menu + "7\r\nOne side of a Triangle? 1.5E308\r\nAnother side of a Triangle? 1.5E308\r\n"
                              "\r\nOverflow in module QUORB    at address @\r\n"},
        RedirectedCase{"SideLongerThanHypotenuse",
                       {},
                       "8\n3\n5\n",
                       Menu + "8\r\nHypotenuse? 3\r\nOne side of a triangle? 5\r\n"
                              "\r\nIllegal function call in module QUORB    at address @\r\n"},
        RedirectedCase{"EndOfInputInAScreen",
                       {},
                       "1\n",
                       Menu + "1\r\nWhat will the Fahrenheit temperature be? "
                              "\r\nInput past end of file in module QUORB    at address @\r\n"},
        // The calculator's key wait takes one byte: with LF line ends the
        // first character of the next line, with CR LF the LF of the line
        // before it.
        RedirectedCase{"KeyWaitTakesTheNextLinesFirstCharacter",
                       {},
                       "4\n6\n1\n7\nkq\n0\n",
                       Menu + CalculatorSixTimesSeven + "q\r\n" + Menu + "0\r\n" + Farewell},
        RedirectedCase{"KeyWaitTakesTheLineFeedOfACrLf",
                       {},
                       "4\r\n6\r\n1\r\n7\r\nq\r\n0\r\n",
                       Menu + CalculatorSixTimesSeven + "q\r\n" + Menu + "0\r\n" + Farewell},
        RedirectedCase{"KeyWaitTakesTheAnswerOfAnLfScript",
                       {},
                       "4\n6\n1\n7\nq\n0\n",
                       Menu + CalculatorSixTimesSeven + "\r\n" + ContinueQuestion + "0\r\n" + ContinueQuestion +
                           "\r\nInput past end of file in module QUORB    at address @\r\n"},
        RedirectedCase{"BreakAfterDigits",
                       {},
                       "12\x03"
                       "0\n",
                       Menu + "12*Break*"},
        RedirectedCase{
            "No87IsEchoedFirst", {"NO87=  no coprocessor"}, "0\n", "no coprocessor\r\n" + Menu + "0\r\n" + Farewell},
        RedirectedCase{"BlankNo87IsNotEchoed", {"NO87=   "}, "0\n", Menu + "0\r\n" + Farewell}),
    [](const auto& p) { return std::string(p.param.Name); });

// The location in the report names the place in the program's own code that
// entered the failing operation or made the failing step, so the tools of the
// build can find it: a store, an operator inlined into a screen, and PowerOf.
TEST(FaultLocationOfAReport, LeadsToTheScreenThatFaulted) {
  struct {
    std::string Input;
    std::string Source;
  } const cases[] = {
      {"2\n2E38\n", "screens/temperature.cpp"},
      {"4\n5\n3\n0\n", "screens/calculator.cpp"},
      {"5\n0\n-1\n", "screens/power.cpp"},
      {"8\n3\n5\n", "screens/triangle.cpp"},
  };
  static const std::regex location("at address ([0-9A-F]{4}):([0-9A-F]{4})");
  for (const auto& c : cases) {
    RedirectedRun run = RunRedirected(c.Input);
    std::smatch found;
    ASSERT_TRUE(std::regex_search(run.Output, found, location)) << run.Output;
    // -i: the inlined steps too, innermost first, down to the screen's line.
    std::string command = "addr2line -i -e " QUORB_PROGRAM " 0x" + found[1].str() + found[2].str();
    FILE* tool = popen(command.c_str(), "r");
    ASSERT_NE(tool, nullptr);
    std::string answer;
    char line[512] = {};
    while (fgets(line, sizeof line, tool) != nullptr) answer += line;
    pclose(tool);
    EXPECT_NE(answer.find(c.Source), std::string::npos) << testing::PrintToString(c.Input) << ":\n" << answer;
  }
}

// The program in a session of its own (no controlling terminal) with its
// standard input and output on pipes that stay open, as another program
// drives it.
class PipedProgram {
 public:
  PipedProgram() {
    int input[2], output[2];
    if (pipe(input) != 0 || pipe(output) != 0) throw std::runtime_error("pipe");
    Program = fork();
    if (Program < 0) throw std::runtime_error("fork");
    if (Program == 0) {
      setsid();
      dup2(input[0], STDIN_FILENO);
      dup2(output[1], STDOUT_FILENO);
      for (int descriptor : {input[0], input[1], output[0], output[1]}) close(descriptor);
      execl(QUORB_PROGRAM, QUORB_PROGRAM, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(input[0]);
    close(output[1]);
    ToProgram = input[1];
    FromProgram = output[0];
  }
  ~PipedProgram() {
    if (!Ended) {
      kill(Program, SIGKILL);
      waitpid(Program, nullptr, 0);
    }
    close(ToProgram);
    close(FromProgram);
  }
  PipedProgram(const PipedProgram&) = delete;
  PipedProgram& operator=(const PipedProgram&) = delete;

  void Send(std::string_view bytes) {
    if (write(ToProgram, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      throw std::runtime_error("write");
  }
  void Signal(int signal) { kill(Program, signal); }
  pid_t Pid() const { return Program; }

  // Reads until what the program has written ends with `text`; false when
  // the output ends or the deadline passes first.
  bool WaitForOutputEnding(std::string_view text, int timeoutMilliseconds = 5000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    while (!Shown.ends_with(text)) {
      if (!ReadSome(deadline)) return false;
    }
    return true;
  }

  // Reads the output to its end and waits for the program; the status, or
  // -1 when it did not end within the timeout.
  int WaitForEnd(int timeoutMilliseconds = 5000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    while (ReadSome(deadline)) {}
    int status = 0;
    while (waitpid(Program, &status, WNOHANG) != Program) {
      if (std::chrono::steady_clock::now() > deadline) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Ended = true;
    return status;
  }

  std::string Shown;  // all the program has written so far

 private:
  bool ReadSome(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd ready = {FromProgram, POLLIN, 0};
    if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) return false;
    char bytes[4096];
    const ssize_t got = read(FromProgram, bytes, sizeof bytes);
    if (got <= 0) return false;
    Shown.append(bytes, static_cast<std::size_t>(got));
    return true;
  }

  pid_t Program = -1;
  int ToProgram = -1, FromProgram = -1;
  bool Ended = false;
};

// A program that drives this one through pipes has every prompt before it
// must answer it: what is held on the way to a pipe goes out before the
// program waits for input that has not come.
TEST(PipeDialog, EveryPromptArrivesBeforeItsAnswer) {
  PipedProgram program;
  const struct {
    std::string_view Prompt, Answer;
  } steps[] = {
      {"<0> Quit\r\n? ", "1\n"},
      {"What will the Fahrenheit temperature be? ", "212\n"},
      {"Do another calculation? (Y/N)? ", "n\n"},
      {"<0> Quit\r\n? ", "0\n"},
  };
  for (const auto& step : steps) {
    ASSERT_TRUE(program.WaitForOutputEnding(step.Prompt)) << testing::PrintToString(program.Shown);
    program.Send(step.Answer);
  }
  const int status = program.WaitForEnd();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_EQ(program.Shown, Menu +
                               "1\r\nWhat will the Fahrenheit temperature be? 212\r\n"
                               "The Celsius temperature would then be: 100 \r\nDo another calculation? (Y/N)? n\r\n" +
                               Menu + "0\r\n" + Farewell);
}

// An interrupt signal stands for Ctrl-Break also when the line being read
// comes from a pipe that never ends: the typed digits, "*Break*", status 0.
TEST(InterruptSignal, BreaksALineReadFromAPipeThatStaysOpen) {
  PipedProgram program;
  // The menu's prompt shows once the signal handlers are in place.
  ASSERT_TRUE(program.WaitForOutputEnding(Menu)) << testing::PrintToString(program.Shown);
  ASSERT_EQ(program.Shown, Menu);
  program.Send("12");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  program.Signal(SIGINT);
  const int status = program.WaitForEnd();
  ASSERT_NE(status, -1) << "still reading after the signal; output:\n" << testing::PrintToString(program.Shown);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_EQ(program.Shown, Menu + "12*Break*");
}

// Only an interrupt is a break: another signal that wakes the wait for the
// pipe (a window change) is not, and the line goes on.
TEST(InterruptSignal, NoOtherSignalBreaksALineReadFromAPipe) {
  PipedProgram program;
  ASSERT_TRUE(program.WaitForOutputEnding(Menu)) << testing::PrintToString(program.Shown);
  program.Send("1");
  for (int signal : {SIGWINCH, SIGCONT}) {
    program.Signal(signal);
    ASSERT_TRUE(WaitUntilDelivered(program.Pid(), signal));
  }
  program.Send("\n212\nn\n0\n");
  const int status = program.WaitForEnd();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_EQ(program.Shown, Menu +
                               "1\r\nWhat will the Fahrenheit temperature be? 212\r\n"
                               "The Celsius temperature would then be: 100 \r\nDo another calculation? (Y/N)? n\r\n" +
                               Menu + "0\r\n" + Farewell);
}

}  // namespace
