// Every way the program can end on a terminal leaves the terminal as it was
// found: the same settings, no O_NONBLOCK on the shared file description, the
// cursor visible in its default shape.  A stop and continue, and a change of
// size, redraw the screen.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "tests/e2e/program_runs.h"

namespace {

constexpr int PromptRow = 12;
constexpr int FoundCursorStyle = 6;

struct WayOut {
  const char* Name;
  bool InputFromNull;
  std::function<void(TerminalSession&)> Drive;  // from the menu to the end
  int EndSignal;                                // 0: a normal exit with status 0
};

void PrintTo(const WayOut& way, std::ostream* out) { *out << way.Name; }

void AnswerThePause(TerminalSession& session) { ASSERT_TRUE(session.AnswerExitPause().Ended) << session.Screen(); }

// A key typed after the terminal's answers to the start-up queries is shown
// only once they have been read: the signal then finds them dealt with.
void SignalAfterAKey(TerminalSession& session, int signal) {
  session.Send("7");
  ASSERT_TRUE(session.WaitForRow(PromptRow, "? 7")) << session.Screen();
  session.Signal(signal);
}

const WayOut WaysOut[] = {
    {"NormalEnd", false, [](TerminalSession& s) { s.Send("0\r"); }, 0},
    {"FatalError", false,
     [](TerminalSession& s) {
       s.Send("2\r");
       ASSERT_TRUE(s.WaitForText("What will the Celsius temperature be?"));
       s.Send("2E38\r");
       AnswerThePause(s);
     },
     0},
    {"Break", false,
     [](TerminalSession& s) {
       s.Send("12\x03");
       AnswerThePause(s);
     },
     0},
    // Standard input from /dev/null: the menu's input statement meets its end.
    {"EndOfRedirectedInput", true, [](TerminalSession&) {}, 0},
    {"SIGTERM", false, [](TerminalSession& s) { SignalAfterAKey(s, SIGTERM); }, SIGTERM},
    {"SIGHUP", false, [](TerminalSession& s) { SignalAfterAKey(s, SIGHUP); }, SIGHUP},
    {"SIGQUIT", false, [](TerminalSession& s) { SignalAfterAKey(s, SIGQUIT); }, SIGQUIT},
    // Every other signal whose default action ends the process.
    {"SIGUSR1", false, [](TerminalSession& s) { SignalAfterAKey(s, SIGUSR1); }, SIGUSR1},
    {"SIGUSR2", false, [](TerminalSession& s) { SignalAfterAKey(s, SIGUSR2); }, SIGUSR2},
    {"SIGALRM", false, [](TerminalSession& s) { SignalAfterAKey(s, SIGALRM); }, SIGALRM},
    {"SIGXCPU", false, [](TerminalSession& s) { SignalAfterAKey(s, SIGXCPU); }, SIGXCPU},
    {"SIGVTALRM", false, [](TerminalSession& s) { SignalAfterAKey(s, SIGVTALRM); }, SIGVTALRM},
    {"SIGPROF", false, [](TerminalSession& s) { SignalAfterAKey(s, SIGPROF); }, SIGPROF},
    {"RealTimeSignal", false, [](TerminalSession& s) { SignalAfterAKey(s, SIGRTMIN + 2); }, SIGRTMIN + 2},
};

class TerminalWayOut : public testing::TestWithParam<WayOut> {};

TEST_P(TerminalWayOut, LeavesTheTerminalAsItWasFound) {
  const WayOut& way = GetParam();
  TerminalSession::Options options;
  options.InputFromNull = way.InputFromNull;
  // A steady bar, which the program never uses itself: it must come back.
  options.CursorStyle = FoundCursorStyle;
  TerminalSession session(options);
  ASSERT_TRUE(session.WaitForRow(1, TitleRow)) << session.Screen();
  if (!way.InputFromNull) {
    ASSERT_TRUE(session.WaitForCursor({PromptRow, 3})) << session.Screen();
  }
  way.Drive(session);
  ProcessEnd end = session.WaitForExit();
  ASSERT_TRUE(end.Ended) << session.Screen();
  if (way.EndSignal == 0) {
    EXPECT_TRUE(end.Exited && end.ExitStatus == 0) << "status " << end.ExitStatus << ", signal " << end.Signal;
  } else {
    // Ended by the same signal, so the parent sees the real cause.
    EXPECT_EQ(end.Signal, way.EndSignal);
  }
  EXPECT_EQ(session.Settings(), session.SettingsBefore());
  EXPECT_EQ(session.FileStatusFlags() & O_NONBLOCK, 0);
  EXPECT_EQ(session.FileStatusFlags(), session.FileStatusFlagsBefore());
  EXPECT_TRUE(session.CursorVisible());
  EXPECT_EQ(session.CursorShape(), session.InitialCursorShape());
  EXPECT_EQ(session.CursorBlinks(), session.InitialCursorBlinks());
  // The style the terminal reported when asked at start; a cursor that the
  // program never shaped (no line was typed at the keyboard) is left alone.
  EXPECT_EQ(session.LastCursorStyle(), way.InputFromNull ? -1 : FoundCursorStyle);
  EXPECT_EQ(session.RawOutput().rfind("\x1b[?1l\x1b>"), session.RawOutput().rfind("\x1b[?1"))
      << "the keypad in its normal mode again";
}

INSTANTIATE_TEST_SUITE_P(Ends, TerminalWayOut, testing::ValuesIn(WaysOut),
                         [](const auto& p) { return std::string(p.param.Name); });

struct Stall {
  const char* Name;
  bool ReadsDuringTheEnd;  // false: the terminal reads again only once the program has ended
};

void PrintTo(const Stall& stall, std::ostream* out) { *out << stall.Name; }

// Each window change redraws the screen; unread, the redraws fill the
// terminal until a write waits.
::testing::AssertionResult StallTheTerminal(TerminalSession& session) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (session.SystemCall() != SYS_write) {
    if (std::chrono::steady_clock::now() > deadline)
      return ::testing::AssertionFailure() << "the program never waited in a write";
    session.Signal(SIGWINCH);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return ::testing::AssertionSuccess();
}

class StalledTerminal : public testing::TestWithParam<Stall> {};

// A terminal that stops reading (a frozen connection, a pane that does not
// drain) while the program writes: an ending signal still ends it at once,
// and the terminal still gets its restore.  What it has not read is
// discarded when it does not take the restore in time; either way the frame
// cut off by the signal is abandoned with CAN before the restore, never
// continued by it.
TEST_P(StalledTerminal, AnEndingSignalEndsTheProgramAtOnceAndRestoresIt) {
  TerminalSession session;
  ASSERT_TRUE(session.WaitForCursor({PromptRow, 3})) << session.Screen();
  if (access("/proc/self/syscall", R_OK) != 0) GTEST_SKIP() << "system calls cannot be read from /proc";
  ASSERT_TRUE(StallTheTerminal(session));
  session.Signal(SIGTERM);
  const ProcessEnd end = GetParam().ReadsDuringTheEnd ? session.WaitForExit() : session.WaitForExitWithoutReading();
  ASSERT_TRUE(end.Ended) << "still waiting for the terminal";
  EXPECT_EQ(end.Signal, SIGTERM);
  EXPECT_EQ(session.Settings(), session.SettingsBefore());
  session.ReadRest();
  const std::string& raw = session.RawOutput();
  const std::size_t restore = raw.rfind(
      "\x1b"
      "7\x1b[r\x1b"
      "8");
  ASSERT_NE(restore, std::string::npos) << "no restore";
  EXPECT_EQ(raw.substr(restore - 1, 1), "\x18") << "the cut frame is abandoned first";
  EXPECT_TRUE(session.CursorVisible());
  EXPECT_EQ(raw.rfind("\x1b[?1l\x1b>"), raw.rfind("\x1b[?1")) << "the keypad in its normal mode again";
}

INSTANTIATE_TEST_SUITE_P(Stalls, StalledTerminal,
                         testing::Values(Stall{"ReadsOnlyAfterTheEnd", false}, Stall{"ReadsDuringTheEnd", true}),
                         [](const auto& p) { return std::string(p.param.Name); });

// A stop and its continue that come while the terminal does not read cannot
// be acted on until it reads again; by then the continue has come, so the
// stop is not carried out: the program goes on, and ends as asked.
TEST(StalledTerminalStop, ContinuedMeanwhileIsNotCarriedOutAfterwards) {
  TerminalSession session;
  ASSERT_TRUE(session.WaitForCursor({PromptRow, 3})) << session.Screen();
  if (access("/proc/self/syscall", R_OK) != 0) GTEST_SKIP() << "system calls cannot be read from /proc";
  ASSERT_TRUE(StallTheTerminal(session));
  // The stop taken by the program before the continue comes, which would
  // otherwise discard it.
  session.Signal(SIGTSTP);
  ASSERT_TRUE(WaitUntilDelivered(session.Pid(), SIGTSTP));
  session.Signal(SIGCONT);
  ASSERT_TRUE(session.WaitForCursor({PromptRow, 3})) << session.Screen();
  session.Send("0\r");
  const ProcessEnd end = session.WaitForExit();
  ASSERT_TRUE(end.Ended) << "stopped for good";
  EXPECT_TRUE(end.Exited && end.ExitStatus == 0);
  EXPECT_EQ(session.Settings(), session.SettingsBefore());
}

// Waits until the terminal settings are those found at start (the program
// gave the terminal back), or the deadline passes.
bool WaitForSettingsRestored(TerminalSession& session, int timeoutMilliseconds = 3000) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  while (session.Settings() != session.SettingsBefore()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    session.Running();  // keeps reading the program's output
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// After a stop (Ctrl-Z in a shell) the terminal is the shell's again; after
// the continue the program takes it back and draws its screen anew, the line
// being typed included.  So again at the next stop.
TEST(TerminalJobControl, StopGivesTheTerminalBackAndContinueRedraws) {
  TerminalSession session;
  ASSERT_TRUE(session.WaitForCursor({PromptRow, 3})) << session.Screen();
  session.Send("12");
  ASSERT_TRUE(session.WaitForRow(PromptRow, "? 12"));
  for (int stop = 1; stop <= 2; ++stop) {
    SCOPED_TRACE("stop " + std::to_string(stop));
    session.Signal(SIGTSTP);
    EXPECT_TRUE(WaitForSettingsRestored(session)) << session.Settings() << " != " << session.SettingsBefore();
    EXPECT_EQ(session.FileStatusFlags() & O_NONBLOCK, 0);
    session.ForgetScreen();
    session.Signal(SIGCONT);
    ASSERT_TRUE(session.WaitForRow(PromptRow, "? 12")) << session.Screen();
    EXPECT_EQ(session.Row(1), TitleRow);
    EXPECT_EQ(session.Row(11), "<0> Quit");
    EXPECT_TRUE(session.WaitForCursor({PromptRow, 5}));
  }
  session.Send(
      "\x15"
      "0\r");  // Ctrl-U erases the line
  ProcessEnd end = session.WaitForExit();
  EXPECT_TRUE(end.Exited && end.ExitStatus == 0);
  EXPECT_EQ(session.Row(PromptRow + 1), FarewellRow) << session.Screen();
}

TEST(TerminalResize, RedrawsTheScreen) {
  TerminalSession session;
  ASSERT_TRUE(session.WaitForCursor({PromptRow, 3})) << session.Screen();
  session.Send("7");
  ASSERT_TRUE(session.WaitForRow(PromptRow, "? 7"));
  session.ForgetScreen();
  session.Resize(30, 100);
  ASSERT_TRUE(session.WaitForRow(PromptRow, "? 7")) << session.Screen();
  for (int row = 1; row <= static_cast<int>(MenuRows.size()); ++row) EXPECT_EQ(session.Row(row), MenuRows[row - 1]);
  EXPECT_TRUE(session.WaitForCursor({PromptRow, 4}));
  session.Send(
      "\x15"
      "0\r");
  ProcessEnd end = session.WaitForExit();
  EXPECT_TRUE(end.Exited && end.ExitStatus == 0);
}

}  // namespace
