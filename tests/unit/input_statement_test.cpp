// The input statement: which lines a target accepts and with what value, the
// answers to the others, the screen layout of a rejected line, and input read
// from a redirected stream.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "console/console.h"
#include "console/console_run.h"
#include "console/program_end.h"
#include "console/screen_output.h"
#include "tests/support/memory_platform.h"
#include "tests/unit/test_names.h"

namespace {

constexpr std::string_view Redo = "Redo from start";

// One statement over redirected streams with `line` typed and nothing after
// it: an accepted line returns; a rejected one asks again and meets the end
// of the input.
struct Answer {
  bool Accepted = false;
  std::string Message;  // between the empty row and "Redo from start"
};

Answer Type(const std::string& line, InputTarget target) {
  MemoryPlatform machine;
  machine.InputIsConsole = false;
  machine.OutputIsConsole = false;
  machine.Input.Bytes = line + "\r";
  StartConsole(machine.Get());
  Answer answer;
  try {
    InputStatement("", {target});
    answer.Accepted = true;
  } catch (const ProcessEnded&) {}
  if (answer.Accepted) return answer;
  // The echo and an empty row, the message if any, then "Redo from start".
  const std::string& out = machine.Output.Bytes;
  std::string echo = "? " + line + "\r\n\r\n";
  std::size_t redo = out.find(Redo, echo.size());
  EXPECT_EQ(out.substr(0, echo.size()), echo);
  if (redo == std::string::npos)
    answer.Message = "(no " + std::string(Redo) + ")";
  else if (redo > echo.size())
    answer.Message = out.substr(echo.size(), redo - echo.size() - 2);
  return answer;
}

struct FieldCase {
  const char* Line;
  FieldType Type;
  double Value;           // numeric targets
  const char* Text;       // string targets
  const char* Rejection;  // nullptr: accepted; "": a syntax failure; else the message
};

constexpr const char* Syntax = "";

class FieldValues : public testing::TestWithParam<FieldCase> {};

TEST_P(FieldValues, AcceptOrReject) {
  const FieldCase& c = GetParam();
  // Every target starts nonzero, so that both an untouched target and a
  // stored 0 show.
  Single single = 99;
  Double dbl = 99;
  Long lng = 99;
  String text("old");
  Answer answer;
  switch (c.Type) {
    case FieldSingle: answer = Type(c.Line, single); break;
    case FieldDouble: answer = Type(c.Line, dbl); break;
    case FieldLong: answer = Type(c.Line, lng); break;
    case FieldString: answer = Type(c.Line, text); break;
  }
  if (c.Rejection != nullptr) {
    EXPECT_FALSE(answer.Accepted);
    EXPECT_EQ(answer.Message, c.Rejection);
    EXPECT_EQ(single, 99);
    EXPECT_EQ(dbl, 99);
    EXPECT_EQ(lng, 99);
    EXPECT_EQ(text.View(), "old");
    return;
  }
  ASSERT_TRUE(answer.Accepted);
  switch (c.Type) {
    case FieldSingle: EXPECT_EQ(single, static_cast<Single>(c.Value)); break;
    case FieldDouble: EXPECT_EQ(dbl, c.Value); break;
    case FieldLong: EXPECT_EQ(lng, static_cast<Long>(c.Value)); break;
    case FieldString: EXPECT_EQ(text.View(), c.Text); break;
  }
}

FieldCase Number(const char* line, FieldType type, double value) { return {line, type, value, nullptr, nullptr}; }
FieldCase Text(const char* line, const char* text) { return {line, FieldString, 0, text, nullptr}; }
FieldCase Rejected(const char* line, FieldType type, const char* message) { return {line, type, 0, nullptr, message}; }

std::string NamedByTypeAndLine(const testing::TestParamInfo<FieldCase>& info) {
  constexpr const char* TypeNames[] = {"String", "Single", "Double", "Long"};
  return std::string(TypeNames[info.param.Type]) + "_" + TestNameOf(info.param.Line);
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, FieldValues,
    testing::Values(Number("", FieldSingle, 0), Number("   ", FieldDouble, 0), Number(" 12 ", FieldSingle, 12),
                    Number("1 2", FieldLong, 12), Number("-.", FieldDouble, 0), Rejected("12abc", FieldSingle, Syntax),
                    Rejected("1,5", FieldSingle, Syntax), Rejected("abc", FieldDouble, Syntax),
                    Rejected("1 2 3x", FieldLong, Syntax),
                    // Range: the target's own, after rounding.
                    Rejected("1E39", FieldSingle, "Overflow"), Number("3.4028235E38", FieldSingle, 3.4028235e38),
                    Number("1E-50", FieldSingle, 0), Rejected("1E309", FieldDouble, "Overflow"),
                    Rejected("1E309", FieldLong, "Overflow"), Rejected("3000000000", FieldLong, "Overflow"),
                    Rejected("2147483647.5", FieldLong, "Overflow"), Number("2147483646.5", FieldLong, 2147483646),
                    Number("2147483647", FieldLong, 2147483647), Number("-2147483648", FieldLong, -2147483648.0),
                    Number("99999999999999999999", FieldSingle, 1e20),
                    // To Long: nearest, ties to even.
                    Number("2.5", FieldLong, 2), Number("3.5", FieldLong, 4), Number("-2.5", FieldLong, -2),
                    Number("1.0000000000000001111", FieldDouble, 1.0), Number("0.1", FieldSingle, 0.1),
                    // Suffixes.
                    Number("5%", FieldSingle, 5), Number("5 %", FieldSingle, 5), Number("-32768%", FieldLong, -32768),
                    Number("32767%", FieldLong, 32767), Rejected("32768%", FieldLong, "Type mismatch"),
                    Rejected("-32769%", FieldLong, "Type mismatch"), Rejected("40000%", FieldSingle, "Type mismatch"),
                    Rejected("5.5&", FieldDouble, "Type mismatch"), Rejected("1E400%", FieldDouble, "Type mismatch"),
                    Number("2147483647&", FieldLong, 2147483647), Number("1.5#", FieldDouble, 1.5),
                    Number("1.5 !", FieldDouble, 1.5), Rejected("5%%", FieldLong, Syntax),
                    // Hexadecimal and octal forms.
                    Number("&H1F", FieldLong, 31), Number("&o17", FieldLong, 15), Number("&17", FieldLong, 15),
                    Number("&HFFFF", FieldLong, -1), Number("&HFFFF&", FieldLong, 65535),
                    Number("&HFFFF%", FieldLong, -1), Rejected("&H10000%", FieldLong, "Type mismatch"),
                    Rejected("&H80000000&", FieldLong, "Type mismatch"),
                    Number("&H80000000", FieldDouble, -2147483648.0), Rejected("&H100000000", FieldDouble, "Overflow"),
                    Rejected("&H1F %", FieldLong, Syntax), Number("&H", FieldLong, 0),
                    Rejected("&8", FieldLong, Syntax)),
    NamedByTypeAndLine);

INSTANTIATE_TEST_SUITE_P(Strings, FieldValues,
                         testing::Values(Text("", ""), Text("  no  ", "no"), Text("\" a, b \"", " a, b "),
                                         Text("  \"x\"  ", "x"), Text("\"open, end ", "open, end "),
                                         Text("say \"hi\"", "say \"hi\""), Rejected("yes, no", FieldString, Syntax),
                                         Rejected("\"a\" b", FieldString, Syntax),
                                         Rejected("\"a\",", FieldString, Syntax)),
                         NamedByTypeAndLine);

// Several targets: a comma between fields, the end after the last; nothing is
// assigned unless every field is good.
TEST(InputStatementTargets, AssignedOnlyWhenEveryFieldIsGood) {
  struct Case {
    const char* Line;
    bool Accepted;
  } cases[] = {{"1, two ,3", true}, {"1,two", false}, {"1,two,3,", false}, {"1,two,3x", false}, {"1e999,a,3", false}};
  for (const Case& c : cases) {
    Double first = 7;
    String second("old");
    Long third = 7;
    MemoryPlatform machine;
    machine.InputIsConsole = false;
    machine.OutputIsConsole = false;
    machine.Input.Bytes = std::string(c.Line) + "\r";
    StartConsole(machine.Get());
    bool accepted = false;
    try {
      InputStatement("", {first, second, third});
      accepted = true;
    } catch (const ProcessEnded&) {}
    EXPECT_EQ(accepted, c.Accepted) << c.Line;
    EXPECT_EQ(first, c.Accepted ? 1 : 7) << c.Line;
    EXPECT_EQ(second.View(), c.Accepted ? "two" : "old") << c.Line;
    EXPECT_EQ(third, c.Accepted ? 3 : 7) << c.Line;
  }
}

// ---------------------------------------------------------------------------
// The statement on the screen.

struct ConsoleOnScreen {
  MemoryPlatform Machine;
  ConsoleOnScreen() { StartConsole(Machine.Get()); }
  std::string Row(int row) const { return Machine.Display.RowText(row); }
};

TEST(InputStatementScreen, RejectedLinesAreAnsweredAndAskedAgain) {
  ConsoleOnScreen screen;
  screen.Machine.Keys.Type("12x\r1E39\r7\r");
  Single target = 3;
  InputStatement("Number", {target});
  EXPECT_EQ(target, 7);
  const char* rows[] = {"Number? 12x", "", Redo.data(), "Number? 1E39", "", "Overflow", Redo.data(), "Number? 7", ""};
  for (int row = 1; row <= 9; ++row) EXPECT_EQ(screen.Row(row), rows[row - 1]) << row;
  EXPECT_EQ(TheConsole().State.CursorRow, 9);
  EXPECT_EQ(TheConsole().State.CursorColumn, 1);
}

TEST(InputStatementScreen, TypingStartsAfterThePromptOrOnTheNextRow) {
  ConsoleOnScreen screen;
  Double target = 0;
  screen.Machine.Keys.Type("5\r");
  InputStatement(std::string(39, 'p'), {target});
  EXPECT_EQ(screen.Row(1), std::string(39, 'p') + "? 5");

  // Prompt and "? " end in the last column: the line starts on the next row,
  // and the statement's new line counts from there.
  screen.Machine.Keys.Type("6\r");
  InputStatement(std::string(78, 'q'), {target});
  EXPECT_EQ(screen.Row(2), std::string(78, 'q') + "?");
  EXPECT_EQ(screen.Row(3), "6");
  EXPECT_EQ(TheConsole().State.CursorRow, 4);
  EXPECT_EQ(target, 6);
}

// Prompt and "? " end in the last column: before any key the cursor already
// waits at column 1 of the next row, and an empty line keeps that row.
TEST(InputStatementScreen, APromptEndingInTheLastColumnLeavesTheNextRowToTheLine) {
  MemoryPlatform machine;
  WaitingKeyboard keys(machine.Display, {Key::Character(13)});
  Platform platform = machine.Get();
  platform.Keys = &keys;
  StartConsole(platform);
  Double target = 5;
  InputStatement(std::string(78, 'q'), {target});
  EXPECT_EQ(target, 0);
  ASSERT_FALSE(keys.Waits.empty());
  EXPECT_TRUE(keys.Waits.front().Visible);
  EXPECT_EQ(keys.Waits.front().Row, 2);
  EXPECT_EQ(keys.Waits.front().Column, 1);
  PrintString("next", LineEnd);
  EXPECT_EQ(machine.Display.RowText(1), std::string(78, 'q') + "?");
  EXPECT_EQ(machine.Display.RowText(2), "");
  EXPECT_EQ(machine.Display.RowText(3), "next");
}

TEST(InputStatementScreen, EndOfInputIsFatal) {
  ConsoleOnScreen screen;
  Double target = 4;
  EXPECT_THROW(InputStatement("Value", {target}), ProcessEnded);
  EXPECT_EQ(screen.Row(1), "Value?");
  EXPECT_EQ(screen.Row(2).substr(0, 44), "Input past end of file in module QUORB    at");
  EXPECT_EQ(target, 4);
}

// ---------------------------------------------------------------------------
// Redirected standard input: bytes in place of keys.

struct Redirected {
  std::string Output;
  Double First = -1;
  Double Second = -1;
  bool Ended = false;
};

Redirected ReadTwo(std::string_view bytes) {
  MemoryPlatform machine;
  machine.InputIsConsole = false;
  machine.OutputIsConsole = false;
  machine.Input.Bytes = bytes;
  StartConsole(machine.Get());
  Redirected run;
  try {
    InputStatement("A", {run.First});
    InputStatement("B", {run.Second});
  } catch (const ProcessEnded&) {
    run.Ended = true;
  }
  run.Output = machine.Output.Bytes;
  return run;
}

TEST(InputStatementRedirected, LineEnds) {
  struct Case {
    const char* Bytes;
    double First, Second;
  } cases[] = {
      {"5\r\n7\r\n", 5, 7}, {"5\n7\n", 5, 7},  {"5\r7\r", 5, 7}, {"5\r\n\r\n", 5, 0},  // an empty line stays a line
      {"5\n\n", 5, 0},      {"5\r\r\n", 5, 0},
  };
  for (const Case& c : cases) {
    Redirected run = ReadTwo(c.Bytes);
    EXPECT_FALSE(run.Ended) << c.Bytes;
    EXPECT_EQ(run.First, c.First) << c.Bytes;
    EXPECT_EQ(run.Second, c.Second) << c.Bytes;
  }
  EXPECT_EQ(ReadTwo("5\r\n7\r\n").Output, "A? 5\r\nB? 7\r\n");
}

TEST(InputStatementRedirected, EditingCodes) {
  EXPECT_EQ(ReadTwo("12\b3\r\x1b"
                    "9x\x1b"
                    "8\r")
                .Output,
            "A? 13\r\nB? 8\r\n");
  EXPECT_EQ(ReadTwo("12\x03").Output, "A? 12*Break*");
}

TEST(InputStatementRedirected, EndOfInputEndsTheProgramAfterTheReport) {
  Redirected run = ReadTwo("5\r\n");
  EXPECT_TRUE(run.Ended);
  EXPECT_EQ(run.First, 5);
  EXPECT_EQ(run.Second, -1);
  const std::string head = "A? 5\r\nB? \r\nInput past end of file in module QUORB    at address ";
  ASSERT_EQ(run.Output.substr(0, head.size()), head);
  std::string rest = run.Output.substr(head.size());
  ASSERT_EQ(rest.size(), 11u);
  EXPECT_EQ(rest[4], ':');
  EXPECT_EQ(rest.substr(9), "\r\n");
  // A partly typed line ends the same way.
  EXPECT_TRUE(ReadTwo("5\r\n7").Ended);
}

// A byte taken by the key wait stands between a carriage return and a line
// feed: the line feed no longer belongs to that line end and ends a line.
TEST(InputStatementRedirected, LineFeedAfterAPolledByteEndsALine) {
  MemoryPlatform machine;
  machine.InputIsConsole = false;
  machine.OutputIsConsole = false;
  machine.Input.Bytes = "5\rx\n7\r";
  StartConsole(machine.Get());
  Double first = -1, second = -1, third = -1;
  InputStatement("A", {first});
  WaitForKey();
  InputStatement("B", {second});
  InputStatement("C", {third});
  EXPECT_EQ(first, 5);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(third, 7);
}

TEST(InputStatementRedirected, ConsoleOutputShowsTheTypedLine) {
  MemoryPlatform machine;
  machine.InputIsConsole = false;
  machine.Input.Bytes = "42\n";
  StartConsole(machine.Get());
  Long target = 0;
  InputStatement("N", {target});
  EXPECT_EQ(target, 42);
  EXPECT_EQ(machine.Display.RowText(1), "N? 42");
  EXPECT_EQ(machine.Output.Bytes, "");
}

}  // namespace
