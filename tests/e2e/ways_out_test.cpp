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
#include <fstream>
#include <functional>
#include <sstream>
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
  // The style the terminal reported when asked at start.
  EXPECT_EQ(session.LastCursorStyle(), FoundCursorStyle);
  EXPECT_EQ(session.RawOutput().rfind("\x1b[?1l\x1b>"), session.RawOutput().rfind("\x1b[?1"))
      << "the keypad in its normal mode again";
}

INSTANTIATE_TEST_SUITE_P(Ends, TerminalWayOut, testing::ValuesIn(WaysOut),
                         [](const auto& p) { return std::string(p.param.Name); });

struct Stall {
  const char* Name;
  bool DrainedAfterTheSignal;  // false: the terminal never reads again
};

void PrintTo(const Stall& stall, std::ostream* out) { *out << stall.Name; }

class StalledTerminal : public testing::TestWithParam<Stall> {};

// A terminal that stops reading (a frozen connection, a pane that does not
// drain) while the program writes: an ending signal still ends it at once.
// When the terminal reads again, the frame cut off by the signal is
// abandoned with CAN before the restore, never continued by it.
TEST_P(StalledTerminal, AnEndingSignalEndsTheProgramAtOnce) {
  TerminalSession session;
  ASSERT_TRUE(session.WaitForCursor({PromptRow, 3})) << session.Screen();
  if (session.SystemCall() < 0) GTEST_SKIP() << "the program's system call cannot be read from /proc";
  // Each window change redraws the screen; unread, the redraws fill the
  // terminal until a write waits.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (session.SystemCall() != SYS_write) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the program never waited in a write";
    session.Signal(SIGWINCH);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  session.Signal(SIGTERM);
  const ProcessEnd end = GetParam().DrainedAfterTheSignal ? session.WaitForExit() : session.WaitForExitWithoutReading();
  ASSERT_TRUE(end.Ended) << "still waiting for the terminal";
  EXPECT_EQ(end.Signal, SIGTERM);
  EXPECT_EQ(session.Settings(), session.SettingsBefore());
  if (GetParam().DrainedAfterTheSignal) {
    const std::string& raw = session.RawOutput();
    const std::size_t restore = raw.rfind(
        "\x1b"
        "7\x1b[r\x1b"
        "8");
    ASSERT_NE(restore, std::string::npos) << "no restore";
    EXPECT_EQ(raw.substr(restore - 1, 1), "\x18") << "the cut frame is abandoned first";
    EXPECT_TRUE(session.CursorVisible());
  }
}

INSTANTIATE_TEST_SUITE_P(Stalls, StalledTerminal,
                         testing::Values(Stall{"NeverReadsAgain", false}, Stall{"ReadsAgainAfterTheSignal", true}),
                         [](const auto& p) { return std::string(p.param.Name); });

struct HeldEnd {
  const char* Name;
  int Signal;
};

void PrintTo(const HeldEnd& end, std::ostream* out) { *out << end.Name; }

class HeldOutputAtAnEnd : public testing::TestWithParam<HeldEnd> {};

// An ending signal or a fault while redirected output is held: what the
// program had written still reaches the file.  Standard input and output are
// files; the terminal, which is still the display, stops reading while
// Ctrl-T after Ctrl-T draws and blanks its key label line, so the program
// waits in a write to it with the menu and its prompt held for the file.
TEST_P(HeldOutputAtAnEnd, StillReachesTheFile) {
  char folder[] = "/tmp/quorb-held-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  TerminalSession::Options options;
  options.InputFile = std::string(folder) + "/input";
  options.OutputFile = std::string(folder) + "/output";
  {
    std::ofstream input(options.InputFile, std::ios::binary);
    input << std::string(200000, '\x14') << "0\r";
  }
  {
    if (access("/proc/self/syscall", R_OK) != 0) GTEST_SKIP() << "system calls cannot be read from /proc";
    TerminalSession session(options);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (session.SystemCall() != SYS_write) {  // -1 while it runs
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the program never waited in a write";
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    session.Signal(GetParam().Signal);
    const ProcessEnd end = session.WaitForExitWithoutReading();
    ASSERT_TRUE(end.Ended) << "still waiting for the terminal";
    EXPECT_EQ(end.Signal, GetParam().Signal);
  }
  std::ifstream output(options.OutputFile, std::ios::binary);
  std::stringstream written;
  written << output.rdbuf();
  EXPECT_EQ(written.str(), MenuOutput());
  std::remove(options.InputFile.c_str());
  std::remove(options.OutputFile.c_str());
  rmdir(folder);
}

INSTANTIATE_TEST_SUITE_P(Ends, HeldOutputAtAnEnd,
                         testing::Values(HeldEnd{"SIGTERM", SIGTERM}, HeldEnd{"SIGHUP", SIGHUP},
                                         HeldEnd{"SIGQUIT", SIGQUIT}, HeldEnd{"AnAbort", SIGABRT}),
                         [](const auto& p) { return std::string(p.param.Name); });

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
// being typed included.
TEST(TerminalJobControl, StopGivesTheTerminalBackAndContinueRedraws) {
  TerminalSession session;
  ASSERT_TRUE(session.WaitForCursor({PromptRow, 3})) << session.Screen();
  session.Send("12");
  ASSERT_TRUE(session.WaitForRow(PromptRow, "? 12"));
  session.Signal(SIGTSTP);
  EXPECT_TRUE(WaitForSettingsRestored(session)) << session.Settings() << " != " << session.SettingsBefore();
  EXPECT_EQ(session.FileStatusFlags() & O_NONBLOCK, 0);
  session.ForgetScreen();
  session.Signal(SIGCONT);
  ASSERT_TRUE(session.WaitForRow(PromptRow, "? 12")) << session.Screen();
  EXPECT_EQ(session.Row(1), TitleRow);
  EXPECT_EQ(session.Row(11), "<0> Quit");
  EXPECT_TRUE(session.WaitForCursor({PromptRow, 5}));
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
