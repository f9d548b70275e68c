// The program on terminals other than the 80 x 25 one its screens are laid
// out for: other sizes, terminals that cannot place the cursor, and standard
// output redirected away from the terminal.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/e2e/environment_runs.h"
#include "tests/e2e/program_runs.h"

namespace {

::testing::AssertionResult EndedNormally(const ProcessEnd& end) {
  if (!end.Ended) return ::testing::AssertionFailure() << "still running";
  if (!end.Exited) return ::testing::AssertionFailure() << "ended by signal " << end.Signal;
  if (end.ExitStatus != 0) return ::testing::AssertionFailure() << "exit status " << end.ExitStatus;
  return ::testing::AssertionSuccess();
}

// Lines as a screen `width` columns wide shows them: a line longer than the
// row wraps into the next one.
std::vector<std::string> Wrapped(const std::vector<std::string>& lines, int width) {
  std::vector<std::string> rows;
  for (const std::string& line : lines) {
    if (line.empty()) rows.emplace_back();
    for (std::size_t from = 0; from < line.size(); from += static_cast<std::size_t>(width)) {
      std::string row = line.substr(from, static_cast<std::size_t>(width));
      row.erase(row.find_last_not_of(' ') + 1);
      rows.push_back(row);
    }
  }
  return rows;
}

// The function-key label line of a screen `width` columns wide: each key's
// number in a field of 8 columns, as many keys as fit.
std::string KeyLabels(int width) {
  std::string row;
  for (int key = 1; key <= width / 8; ++key) {
    std::string field = std::to_string(key);
    field.resize(8, ' ');
    row += field;
  }
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

struct Size {
  int Rows, Columns;
};

void PrintTo(const Size& size, std::ostream* out) { *out << size.Columns << "x" << size.Rows; }

class TerminalSize : public testing::TestWithParam<Size> {};

// W and H come from the terminal: the menu wraps at W, the text area is rows
// 1 to H - 1, and scrolling never moves row H, which holds the key label
// line while that is shown.
TEST_P(TerminalSize, MenuWrapsAtTheWidthAndTheLastRowStaysOutOfTheTextArea) {
  const auto [height, width] = GetParam();
  TerminalSession::Options options;
  options.Rows = height;
  options.Columns = width;
  TerminalSession session(options);
  const std::vector<std::string> menu = Wrapped(MenuRows, width);
  const int promptRow = static_cast<int>(menu.size()) + 1;
  ASSERT_TRUE(session.WaitForRow(promptRow, "?")) << session.Screen();
  ASSERT_TRUE(session.WaitForCursor({promptRow, 3})) << session.Screen();
  for (int row = 1; row < promptRow; ++row) EXPECT_EQ(session.Row(row), menu[row - 1]) << "row " << row;

  session.Send("\x14");  // Ctrl-T: the key label line on row H
  ASSERT_TRUE(session.WaitForRow(height, KeyLabels(width))) << session.Screen();
  // Each rejected line takes three rows: enough of them scroll the menu away.
  for (int i = 0; i < height / 3 + 2; ++i) session.Send("abc\r");
  session.Send("xyz\r");
  ASSERT_TRUE(session.WaitForRow(height - 4, "? xyz")) << session.Screen();
  ASSERT_TRUE(session.WaitForCursor({height - 1, 3})) << session.Screen();
  EXPECT_EQ(session.Row(height - 1), "?");
  EXPECT_EQ(session.Row(height - 2), "Redo from start");
  EXPECT_EQ(session.Row(height - 3), "");
  // Above them the earlier rejections, three rows each, up to row 1.
  const char* const cycle[] = {"? abc", "Redo from start", ""};
  EXPECT_EQ(session.Row(1), cycle[(height - 5) % 3]) << session.Screen();
  EXPECT_EQ(session.Row(height), KeyLabels(width)) << session.Screen();

  // The farewell line ends, so it scrolls up off row H - 1 in turn.
  session.Send(
      "\x14"
      "0\r");
  EXPECT_TRUE(EndedNormally(session.WaitForExit()));
  const std::vector<std::string> farewell = Wrapped({"? 0", std::string(FarewellRow), ""}, width);
  const int first = height - static_cast<int>(farewell.size());
  for (int row = first; row < height; ++row) EXPECT_EQ(session.Row(row), farewell[row - first]) << session.Screen();
  EXPECT_EQ(session.Row(height), "") << session.Screen();
}

INSTANTIATE_TEST_SUITE_P(Sizes, TerminalSize, testing::Values(Size{25, 40}, Size{43, 132}), [](const auto& p) {
  return std::to_string(p.param.Columns) + "x" + std::to_string(p.param.Rows);
});

// Sizes no screen is laid out for, the 0 x 0 that some pseudo-terminals
// report among them (taken as 80 x 25): the program still runs to its end.
TEST(TerminalOddSize, RunsThroughEveryScreenToItsEnd) {
  for (const Size size : {Size{0, 0}, Size{1, 1}, Size{2, 9}, Size{3, 1000}}) {
    HangupSession::Options options;
    options.Rows = size.Rows;
    options.Columns = size.Columns;
    HangupSession session(options);
    ASSERT_TRUE(session.WaitForTerminal(CursorShownBytes)) << size.Columns << "x" << size.Rows;
    // At 80 columns the longest menu line is drawn as one run of text.
    if (size.Columns == 0) {
      EXPECT_NE(session.TerminalBytes().find(MenuRows[7]), std::string::npos);
    }
    session.Send(EveryScreenKeys);
    EXPECT_TRUE(EndedNormally(session.WaitForExit(10000))) << size.Columns << "x" << size.Rows;
  }
}

// ESC as a byte of the output, or the end of the text when there is none.
std::size_t FirstEscape(const std::string& bytes) { return bytes.find('\x1b'); }

std::string Around(const std::string& bytes, std::size_t at) {
  return testing::PrintToString(bytes.substr(at > 20 ? at - 20 : 0, 40));
}

// With standard output redirected no escape sequence goes into it, whether
// or not a terminal is the keyboard; the bytes are the same either way.
TEST(RedirectedOutput, HoldsNoEscapeSequenceThroughEveryScreen) {
  RedirectedRun alone = RunRedirected(EveryScreenKeys);
  ASSERT_TRUE(EndedNormally(alone.End));
  EXPECT_EQ(FirstEscape(alone.Output), std::string::npos) << Around(alone.Output, FirstEscape(alone.Output));
  EXPECT_TRUE(alone.Output.ends_with("? 0\r\n" + std::string(FarewellRow) + "\r\n")) << alone.Output;

  HangupSession::Options options;
  options.OutputToPipe = true;
  HangupSession keyboard(options);
  ASSERT_TRUE(keyboard.WaitForPipe("<0> Quit\r\n? ")) << keyboard.PipeBytes();
  keyboard.Send(EveryScreenKeys);
  ASSERT_TRUE(EndedNormally(keyboard.WaitForExit(10000))) << keyboard.PipeBytes();
  EXPECT_EQ(FirstEscape(keyboard.PipeBytes()), std::string::npos)
      << Around(keyboard.PipeBytes(), FirstEscape(keyboard.PipeBytes()));
  EXPECT_EQ(keyboard.PipeBytes(), alone.Output);
  // The clearing went to the terminal instead.
  EXPECT_NE(FirstEscape(keyboard.TerminalBytes()), std::string::npos);
}

class TerminalWithoutCursorAddressing : public testing::TestWithParam<const char*> {};

// TERM=dumb, or a TERM with no description: no escape sequence at all, and
// the text as redirected output would carry it, on the terminal.
TEST_P(TerminalWithoutCursorAddressing, GetsPlainTextOnly) {
  TerminalSession::Options options;
  options.Environment = {std::string("TERM=") + GetParam()};
  TerminalSession session(options);
  ASSERT_TRUE(session.WaitForText("<0> Quit")) << session.Screen();
  ASSERT_TRUE(session.WaitForCursor({12, 3})) << session.Screen();
  session.Send("abc\r0\r");
  EXPECT_TRUE(EndedNormally(session.WaitForExit()));
  const std::string& raw = session.RawOutput();
  EXPECT_EQ(FirstEscape(raw), std::string::npos) << Around(raw, FirstEscape(raw));
  EXPECT_EQ(raw, MenuOutput() + "abc\r\n\r\nRedo from start\r\n? 0\r\n" + std::string(FarewellRow) + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(Terms, TerminalWithoutCursorAddressing, testing::Values("dumb", "quorb-no-such-terminal"),
                         [](const auto& p) { return p.index == 0 ? "Dumb" : "Unknown"; });

}  // namespace
