// The built program on an 80 x 25 pseudo-terminal, read back through a
// terminal emulator: the menu, line editing, the fatal reports, the break and
// the exit pause.
#include <gtest/gtest.h>

#include <vterm.h>

#include <algorithm>
#include <regex>
#include <thread>

#include "tests/e2e/program_runs.h"

namespace {

constexpr int PromptRow = 12;  // the "? " row under the menu

// Waits for the menu with its prompt and the cursor after "? ".
::testing::AssertionResult ShowsTheMenu(TerminalSession& session) {
  if (!session.WaitForRow(PromptRow, "?") || !session.WaitForCursor({PromptRow, 3}))
    return ::testing::AssertionFailure() << "no menu prompt:\n" << session.Screen();
  for (int row = 1; row <= static_cast<int>(MenuRows.size()); ++row) {
    if (session.Row(row) != MenuRows[row - 1])
      return ::testing::AssertionFailure() << "row " << row << " is \"" << session.Row(row) << "\":\n"
                                           << session.Screen();
  }
  for (int row = PromptRow + 1; row <= 25; ++row) {
    if (!session.Row(row).empty())
      return ::testing::AssertionFailure() << "row " << row << " is not blank:\n" << session.Screen();
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult EndedNormally(const ProcessEnd& end) {
  if (!end.Ended) return ::testing::AssertionFailure() << "still running";
  if (!end.Exited) return ::testing::AssertionFailure() << "ended by signal " << end.Signal;
  if (end.ExitStatus != 0) return ::testing::AssertionFailure() << "exit status " << end.ExitStatus;
  return ::testing::AssertionSuccess();
}

TEST(TerminalMenu, ShowsTitleMenuAndPromptWithTheCursorAfterIt) {
  TerminalSession session;
  ASSERT_TRUE(ShowsTheMenu(session));
  EXPECT_TRUE(session.CursorVisible()) << "the cursor shows while a line is read";
}

TEST(TerminalMenu, NotANumberGivesRedoFromStartUnderTheMenu) {
  TerminalSession session;
  ASSERT_TRUE(ShowsTheMenu(session));
  session.Send("abc\r");
  ASSERT_TRUE(session.WaitForRow(PromptRow + 2, "Redo from start")) << session.Screen();
  EXPECT_EQ(session.Row(PromptRow), "? abc");
  EXPECT_EQ(session.Row(PromptRow + 1), "");
  EXPECT_TRUE(session.WaitForCursor({PromptRow + 3, 3})) << session.Screen();
  EXPECT_EQ(session.Row(PromptRow + 3), "?");
  EXPECT_EQ(session.Row(1), TitleRow);
}

TEST(TerminalMenu, AnUnknownChoiceRedrawsTheMenu) {
  TerminalSession session;
  ASSERT_TRUE(ShowsTheMenu(session));
  session.Send("9");
  ASSERT_TRUE(session.WaitForRow(PromptRow, "? 9"));
  session.Send("\r");
  ASSERT_TRUE(ShowsTheMenu(session));
}

class TerminalQuit : public testing::TestWithParam<const char*> {};

// The farewell stands right under the input row, the screen is kept, and the
// program ends without a pause.
TEST_P(TerminalQuit, ShowsTheFarewellAndEnds) {
  TerminalSession session;
  ASSERT_TRUE(ShowsTheMenu(session));
  session.Send(GetParam());
  EXPECT_TRUE(EndedNormally(session.WaitForExit()));
  EXPECT_EQ(session.Row(PromptRow + 1), FarewellRow) << session.Screen();
  EXPECT_EQ(session.Row(1), TitleRow);
  EXPECT_EQ(session.Screen().find("Hit any key"), std::string::npos);
  EXPECT_TRUE(session.CursorVisible());
}

INSTANTIATE_TEST_SUITE_P(Lines, TerminalQuit, testing::Values("0\r", "\r"),
                         [](const auto& p) { return p.index == 0 ? "Zero" : "EmptyLine"; });

TEST(TerminalLineEditing, CursorKeysInsertDeleteAndEsc) {
  TerminalSession session;
  ASSERT_TRUE(ShowsTheMenu(session));
  // xterm's normal-mode keys: Left CSI D, Ins CSI 2 ~, Home CSI H, Del CSI 3 ~,
  // End CSI F; Backspace as 127.
  session.Send("abc\x1b[D\x1b[D\x1b[2~X");
  ASSERT_TRUE(session.WaitForRow(PromptRow, "? aXbc")) << session.Screen();
  EXPECT_TRUE(session.WaitForCursor({PromptRow, 5}));
  session.Send("\x1b[H\x1b[3~\x1b[F\x7f");
  ASSERT_TRUE(session.WaitForRow(PromptRow, "? Xb")) << session.Screen();
  EXPECT_TRUE(session.WaitForCursor({PromptRow, 5}));
  session.Send("\x1b");  // a lone Esc: erases the line once the key is settled
  ASSERT_TRUE(session.WaitForRow(PromptRow, "?")) << session.Screen();
  EXPECT_TRUE(session.WaitForCursor({PromptRow, 3}));
  session.Send("0\r");
  EXPECT_TRUE(EndedNormally(session.WaitForExit()));
}

// "? " and 78 characters fill the row; the cursor then waits in column 1 of
// the next row, and the next character goes there.
TEST(TerminalLineEditing, TypingWrapsAtTheLastColumn) {
  TerminalSession session;
  ASSERT_TRUE(ShowsTheMenu(session));
  const std::string full(78, 'a');
  session.Send(full);
  ASSERT_TRUE(session.WaitForRow(PromptRow, "? " + full)) << session.Screen();
  EXPECT_TRUE(session.WaitForCursor({PromptRow + 1, 1})) << session.Cursor().Row << "," << session.Cursor().Column;
  session.Send("b");
  ASSERT_TRUE(session.WaitForRow(PromptRow + 1, "b")) << session.Screen();
  EXPECT_TRUE(session.WaitForCursor({PromptRow + 1, 2}));
  EXPECT_EQ(session.Row(PromptRow), "? " + full);
}

struct FatalCase {
  const char* Name;
  std::vector<std::pair<std::string, std::string>> Steps;  // wait for the text, then send the keys
  int ReportRow;
  std::string Report;  // "@" stands for the location
};

void PrintTo(const FatalCase& c, std::ostream* out) { *out << c.Name; }

class TerminalFatalError : public testing::TestWithParam<FatalCase> {};

// The report row, then the exit pause below it; one key ends the program
// with status 0 and the screen keeps the report.
TEST_P(TerminalFatalError, ReportsThenPausesForOneKey) {
  const FatalCase& c = GetParam();
  TerminalSession session;
  ASSERT_TRUE(ShowsTheMenu(session));
  for (const auto& [text, keys] : c.Steps) {
    ASSERT_TRUE(session.WaitForText(text)) << text << " never showed:\n" << session.Screen();
    session.Send(keys);
  }
  ASSERT_TRUE(session.WaitForRow(c.ReportRow + 2, HitAnyKeyRow)) << session.Screen();
  EXPECT_TRUE(MatchesWithLocations(session.Row(c.ReportRow), c.Report)) << session.Screen();
  EXPECT_EQ(session.Row(c.ReportRow + 1), "");
  EXPECT_TRUE(session.Running()) << "no wait for a key";
  EXPECT_TRUE(EndedNormally(session.AnswerExitPause()));
  EXPECT_TRUE(MatchesWithLocations(session.Row(c.ReportRow), c.Report)) << session.Screen();
  EXPECT_TRUE(session.CursorVisible());
}

INSTANTIATE_TEST_SUITE_P(Screens, TerminalFatalError,
                         testing::Values(
                             // The input line, an empty row, the report.
                             FatalCase{"CelsiusOverflow",
                                       {{"?", "2\r"}, {"What will the Celsius temperature be?", "2E38\r"}},
                                       3,
                                       "Overflow in module QUORB    at address @"},
                             FatalCase{"CalculatorDivisionByZero",
                                       {{"?", "4\r"},
                                        {"What will the first number be?", "5\r"},
                                        {"<4> add?", "3\r"},
                                        {"What will the second number be?", "0\r"}},
                                       7,
                                       "Division by zero in module QUORB    at address @"},
                             // " Answer:" leaves the cursor inside its row: the report follows on
                             // the next row with no empty row between.
                             FatalCase{"PowerOfZeroToMinusOne",
                                       {{"?", "5\r"},
                                        {"whats the number you want to change the power?", "0\r"},
                                        {"Whats the power you want it to be changed to?", "-1\r"}},
                                       4,
                                       "Illegal function call in module QUORB    at address @"}),
                         [](const auto& p) { return std::string(p.param.Name); });

// From the menu to the exit pause after the Celsius overflow, with
// `typedAhead` sent right after the value.
::testing::AssertionResult PausesAfterTheCelsiusOverflow(TerminalSession& session, const std::string& typedAhead) {
  if (::testing::AssertionResult menu = ShowsTheMenu(session); !menu) return menu;
  session.Send("2\r");
  if (!session.WaitForText("What will the Celsius temperature be?"))
    return ::testing::AssertionFailure() << "no Celsius prompt:\n" << session.Screen();
  session.Send("2E38\r" + typedAhead);
  if (!session.WaitForRow(5, HitAnyKeyRow))
    return ::testing::AssertionFailure() << "no exit pause:\n" << session.Screen();
  return ::testing::AssertionSuccess();
}

// Nothing shows whether the program still waits, so it is given time to end
// if it wrongly took a key; then one more key ends it.
void ExpectTheWaitToLastUntilAKey(TerminalSession& session, const char* keys) {
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  EXPECT_TRUE(session.Running()) << keys << " ended the pause";
  session.Send("k");
  EXPECT_TRUE(EndedNormally(session.WaitForExit()));
}

// Keys already typed when the pause starts do not end it.
TEST(TerminalExitPause, IgnoresKeysTypedBeforeIt) {
  TerminalSession session;
  ASSERT_TRUE(PausesAfterTheCelsiusOverflow(session, "xyz"));
  ExpectTheWaitToLastUntilAKey(session, "a key typed before the pause");
}

// A key pressed a moment after the report shows, before the reader could have
// read it, falls into the pause and is discarded as well.
TEST(TerminalExitPause, DiscardsAKeyPressedJustAfterTheReport) {
  TerminalSession session;
  ASSERT_TRUE(PausesAfterTheCelsiusOverflow(session, ""));
  const auto shown = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  session.Send("x");
  if (std::chrono::steady_clock::now() - shown > std::chrono::milliseconds(200))
    GTEST_SKIP() << "the key went out too late to fall into the pause";
  ExpectTheWaitToLastUntilAKey(session, "a key pressed during the pause");
}

TEST(TerminalBreak, CtrlCAfterDigitsBreaksOnTheInputRow) {
  TerminalSession session;
  ASSERT_TRUE(ShowsTheMenu(session));
  session.Send("12\x03");
  ASSERT_TRUE(session.WaitForRow(PromptRow + 1, HitAnyKeyRow)) << session.Screen();
  EXPECT_EQ(session.Row(PromptRow), "? 12*Break*");
  EXPECT_TRUE(EndedNormally(session.AnswerExitPause()));
  EXPECT_EQ(session.Row(PromptRow), "? 12*Break*");
}

// A terminal multiplexer holds a quick Esc and passes it with the next key
// in one read, as a terminal sends Alt with that key: on the line, where
// Alt with a digit has no use, that is the Esc key and the digit.
TEST(TerminalLineEditing, EscAndADigitInOneReadEraseTheLineAndTypeTheDigit) {
  TerminalSession session;
  ASSERT_TRUE(ShowsTheMenu(session));
  session.Send("999");
  ASSERT_TRUE(session.WaitForRow(PromptRow, "? 999"));
  session.Send(
      "\x1b"
      "42");
  ASSERT_TRUE(session.WaitForRow(PromptRow, "? 42")) << session.Screen();
  EXPECT_TRUE(session.WaitForCursor({PromptRow, 5}));
  session.Send(
      "\x15"
      "0\r");
  EXPECT_TRUE(EndedNormally(session.WaitForExit()));
  EXPECT_EQ(session.RawOutput().find('\a'), std::string::npos) << "no bell";
}

// Keys typed before the program set up the terminal went through the
// terminal's own settings, which turn Enter into a line feed: they still
// end their line.
TEST(TerminalStartUp, KeysTypedBeforeItKeepTheirEnter) {
  TerminalSession::Options options;
  options.TypedAhead = "0\r";
  TerminalSession session(options);
  ASSERT_TRUE(EndedNormally(session.WaitForExit())) << session.Screen();
  EXPECT_EQ(session.Row(PromptRow), "? 0") << session.Screen();
  EXPECT_EQ(session.Row(PromptRow + 1), FarewellRow);
}

// A terminal that answers none of the queries (a pipe harness, an expect
// script) is waited for at most a bound counted from the query, not from
// the end: a user who has been at the menu longer than that quits at once,
// and what is typed next reaches the shell.
TEST(TerminalQuit, KeysTypedJustAfterQuittingReachTheShellThoughNothingAnswered) {
  TerminalSession::Options options;
  options.AnswersNothing = true;
  TerminalSession session(options);
  ASSERT_TRUE(ShowsTheMenu(session));
  std::this_thread::sleep_for(std::chrono::milliseconds(600));  // longer at the menu than the bound
  session.Send("0\r");
  ASSERT_TRUE(session.WaitForRow(PromptRow + 1, FarewellRow)) << session.Screen();
  session.Send("echo hi\r");
  ASSERT_TRUE(EndedNormally(session.WaitForExit()));
  std::string unread = session.UnreadInput();
  std::replace(unread.begin(), unread.end(), '\n', '\r');  // typed after the settings came back
  EXPECT_EQ(unread, "echo hi\r");
}

// A terminal whose description lacks cursor styles but that answers the
// cursor style query has proved that it takes them: overwrite and insert
// mode get their shapes, and the end puts back the one it reported.
TEST(TerminalCursor, AnAnswerToTheStyleQueryProvesTheTerminalTakesStyles) {
  TerminalSession::Options options;
  options.Environment = {"TERM=mlterm"};
  TerminalSession session(options);
  ASSERT_TRUE(ShowsTheMenu(session));
  EXPECT_TRUE(session.WaitForCursorShape(VTERM_PROP_CURSORSHAPE_UNDERLINE)) << "overwrite mode";
  session.Send("\x12");  // Ctrl-R, insert mode
  EXPECT_TRUE(session.WaitForCursorShape(VTERM_PROP_CURSORSHAPE_BLOCK)) << "insert mode";
  session.Send("0\r");
  ASSERT_TRUE(EndedNormally(session.WaitForExit()));
  EXPECT_EQ(session.CursorShape(), session.InitialCursorShape());
  EXPECT_EQ(session.CursorBlinks(), session.InitialCursorBlinks());
}

// NO87 is echoed before the console starts, as plain text with CR LF, ahead
// of everything the display sends.
TEST(TerminalStartUp, EchoesNo87FirstAsPlainText) {
  TerminalSession::Options options;
  options.Environment = {"NO87=  none here"};
  TerminalSession session(options);
  ASSERT_TRUE(ShowsTheMenu(session));
  EXPECT_TRUE(session.RawOutput().starts_with("none here\r\n"))
      << testing::PrintToString(session.RawOutput().substr(0, 40));
  session.Send("0\r");
  EXPECT_TRUE(EndedNormally(session.WaitForExit()));
}

}  // namespace
