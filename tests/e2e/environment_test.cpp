// Faults of the program's surroundings: the terminal going away, standard
// output that cannot be written, standard streams left closed, signals
// arriving in storms, and the program's own fatal signals.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>

#include <atomic>
#include <thread>

#include "tests/e2e/environment_runs.h"
#include "tests/e2e/program_runs.h"

namespace {

constexpr int PromptRow = 12;

::testing::AssertionResult EndedNormally(const ProcessEnd& end) {
  if (!end.Ended) return ::testing::AssertionFailure() << "still running";
  if (!end.Exited) return ::testing::AssertionFailure() << "ended by signal " << end.Signal;
  if (end.ExitStatus != 0) return ::testing::AssertionFailure() << "exit status " << end.ExitStatus;
  return ::testing::AssertionSuccess();
}

struct Hangup {
  const char* Name;
  bool IgnoreHangupSignal;
  bool OutputToPipe;
  // From the start to the moment of the hangup: keys to send and what to
  // wait for (on the pipe when the output goes there) after each.
  std::vector<std::pair<std::string, std::string>> Steps;
  int EndSignal;  // 0: a normal exit with status 0
};

void PrintTo(const Hangup& c, std::ostream* out) { *out << c.Name; }

const Hangup Hangups[] = {
    // The kernel's hangup signal ends a session leader at once.
    {"SignalledDuringLineInput", false, false, {{"", "<0> Quit"}, {"", std::string(CursorShownBytes)}}, SIGHUP},
    // With the signal ignored the terminal's reads fail: the end of input
    // during a line, then an exit pause that has no keyboard to wait for.
    {"LineInput", true, false, {{"", "<0> Quit"}, {"", std::string(CursorShownBytes)}}, 0},
    {"KeyWaitOfTheFactorListing", true, true, {{"", "? "}, {"3\r", "above 0)? "}, {"12\r", " 1 \r\n"}}, 0},
    {"ExitPause", true, false, {{"", "<0> Quit"}, {"2\r", "Celsius"}, {"2E38\r", std::string(HitAnyKeyRow)}}, 0},
};

class TerminalHangup : public testing::TestWithParam<Hangup> {};

// The end comes at once and the program does not spin on the dead terminal.
TEST_P(TerminalHangup, EndsAtOnceWithoutSpinning) {
  const Hangup& c = GetParam();
  HangupSession::Options options;
  options.IgnoreHangupSignal = c.IgnoreHangupSignal;
  options.OutputToPipe = c.OutputToPipe;
  HangupSession session(options);
  for (const auto& [keys, text] : c.Steps) {
    session.Send(keys);
    const bool shown = c.OutputToPipe ? session.WaitForPipe(text) : session.WaitForTerminal(text);
    ASSERT_TRUE(shown) << testing::PrintToString(text) << " never came:\n"
                       << testing::PrintToString(c.OutputToPipe ? session.PipeBytes() : session.TerminalBytes());
  }
  session.HangUp();
  const auto hungUp = std::chrono::steady_clock::now();
  const ProcessEnd end = session.WaitForExit(3000);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - hungUp).count();
  ASSERT_TRUE(end.Ended) << "still running 3 s after the hangup";
  if (c.EndSignal == 0) {
    EXPECT_TRUE(EndedNormally(end));
  } else {
    EXPECT_EQ(end.Signal, c.EndSignal);
  }
  EXPECT_LT(seconds, 1.0);
  EXPECT_LT(session.Use().CpuSeconds, 0.5) << "the program spun";
}

INSTANTIATE_TEST_SUITE_P(Moments, TerminalHangup, testing::ValuesIn(Hangups),
                         [](const auto& p) { return std::string(p.param.Name); });

struct Streams {
  const char* Name;
  InputPlace Input;
  OutputPlace Output;
  int EndSignal;  // 0: a normal exit with status 0
};

void PrintTo(const Streams& c, std::ostream* out) { *out << c.Name; }

class UnwritableOutput : public testing::TestWithParam<Streams> {};

// Failed writes are ignored: every screen still runs and the end is normal.
// A reader that has gone is the end, as for any filter: by SIGPIPE, at once.
TEST_P(UnwritableOutput, IsIgnoredOrEndsTheProgramAsAFilter) {
  const Streams& c = GetParam();
  const StreamRun run = RunWithStreams(EveryScreenKeys, c.Output, c.Input);
  if (c.EndSignal == 0) {
    EXPECT_TRUE(EndedNormally(run.End));
  } else {
    ASSERT_TRUE(run.End.Ended);
    EXPECT_EQ(run.End.Signal, c.EndSignal);
  }
  EXPECT_LT(run.Seconds, 5.0);
}

INSTANTIATE_TEST_SUITE_P(Places, UnwritableOutput,
                         testing::Values(Streams{"ClosedPipe", InputPlace::Script, OutputPlace::ClosedPipe, SIGPIPE},
                                         Streams{"FullDisk", InputPlace::Script, OutputPlace::FullDisk, 0},
                                         Streams{"ClosedDescriptor", InputPlace::Script, OutputPlace::Closed, 0}),
                         [](const auto& p) { return std::string(p.param.Name); });

// A closed standard input is an input at its end, not a wait for ever on
// whatever descriptor the program opens next.
TEST(ClosedStandardInput, IsTheEndOfInputAtTheMenu) {
  const StreamRun run = RunWithStreams("", OutputPlace::Pipe, InputPlace::Closed, {}, 3000);
  ASSERT_TRUE(EndedNormally(run.End));
  EXPECT_TRUE(
      MatchesWithLocations(run.Output, MenuOutput() + "\r\nInput past end of file in module QUORB    at address @\r\n"))
      << testing::PrintToString(run.Output);
}

// Window-change signals arriving all the time, from before the first draw
// on: every interrupted read, poll and write is taken up again, so no typed
// key is lost or doubled and the screen ends up as it should be.
TEST(SignalStorm, LosesAndDoublesNoKey) {
  TerminalSession session;
  std::atomic<bool> stop{false};
  const pid_t program = session.Pid();
  std::thread storm([&] {
    while (!stop) {
      kill(program, SIGWINCH);
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  });
  const std::string typed = "The quick brown fox jumps over the lazy dog 0123456789 +-*/.,";
  bool prompted = session.WaitForCursor({PromptRow, 3});
  // One key at a time, each once the one before it shows, so that the
  // signals meet the program both waiting and drawing.
  std::string line = "? ";
  bool shown = prompted;
  for (std::size_t i = 0; shown && i < typed.size(); ++i) {
    session.Send(typed.substr(i, 1));
    line += typed[i];
    shown = session.WaitForRow(PromptRow, line.substr(0, line.find_last_not_of(' ') + 1));
  }
  stop = true;
  storm.join();
  ASSERT_TRUE(prompted) << session.Screen();
  ASSERT_TRUE(shown) << session.Screen();
  EXPECT_TRUE(session.WaitForCursor({PromptRow, 3 + static_cast<int>(typed.size())}));
  for (int row = 1; row <= static_cast<int>(MenuRows.size()); ++row) EXPECT_EQ(session.Row(row), MenuRows[row - 1]);
  session.Send(
      "\x15"
      "0\r");  // Ctrl-U erases the line
  EXPECT_TRUE(EndedNormally(session.WaitForExit()));
  EXPECT_EQ(session.Row(PromptRow), "? 0");
  EXPECT_EQ(session.Row(PromptRow + 1), FarewellRow);
}

class FatalSignal : public testing::TestWithParam<int> {};

// A fault of the program's own puts the terminal back and then ends it by
// the same signal.
TEST_P(FatalSignal, RestoresTheTerminalThenEndsByIt) {
  TerminalSession::Options options;
  // A sanitizer build leaves these signals to the program.
  options.Environment = {"ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_abort=0:handle_sigill=0"};
  TerminalSession session(options);
  ASSERT_TRUE(session.WaitForCursor({PromptRow, 3})) << session.Screen();
  session.Send("12");
  ASSERT_TRUE(session.WaitForRow(PromptRow, "? 12"));
  session.Signal(GetParam());
  const ProcessEnd end = session.WaitForExit();
  ASSERT_TRUE(end.Ended);
  EXPECT_EQ(end.Signal, GetParam());
  EXPECT_EQ(session.Settings(), session.SettingsBefore());
  EXPECT_EQ(session.FileStatusFlags(), session.FileStatusFlagsBefore());
  EXPECT_TRUE(session.CursorVisible());
  EXPECT_EQ(session.CursorShape(), session.InitialCursorShape());
  EXPECT_EQ(session.Row(PromptRow), "? 12") << "the screen is kept";
}

INSTANTIATE_TEST_SUITE_P(Signals, FatalSignal, testing::Values(SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL),
                         [](const auto& p) { return std::string(sigabbrev_np(p.param)); });

}  // namespace
