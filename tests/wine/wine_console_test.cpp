// The Windows program under Wine beside this build's program, each on a
// pseudo-terminal of its own read by a terminal emulator: the same keys
// typed at both, as a terminal sends them and Wine's console turns them into
// key events, and the screens read back and compared after each step.  The
// Windows program runs under console_watch, which reports the console's
// modes, cursor and code pages as found and after the end, each change of
// the cursor meanwhile (Wine's console passes only the cursor's visibility
// to a terminal, not its height), and the console's own cells at the end.
//
// Run by scripts/test (stage windows) with
//   QUORB_WINDOWS_PROGRAM  the Windows build's quorbinette.exe
//   QUORB_CONSOLE_WATCH    its tests/console_watch.exe
// and WINEPREFIX naming the prefix the stage made.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/program_runs.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int PromptRow = 12;  // the "? " row under the menu
// Wine's start in a prefix it has already set up, on a machine busy with
// other builds.
constexpr int StartMilliseconds = 30000;
constexpr int StepMilliseconds = 10000;

std::string FromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The screen with every fault location ("at address SSSS:OOOO") the same:
// the builds put their code at different addresses.
std::string WithoutLocations(const std::string& screen) {
  static const std::regex location("[0-9A-F]{4}:[0-9A-F]{4}");
  return std::regex_replace(screen, location, "@");
}

// Pumps a session's output for a moment: a wait for text that never shows.
void Pump(TerminalSession& session, int milliseconds) { session.WaitForText("\x01", milliseconds); }

// The two programs side by side.
class WineConsole : public testing::Test {
 protected:
  void SetUp() override {
    WindowsProgram = FromEnvironment("QUORB_WINDOWS_PROGRAM");
    ConsoleWatch = FromEnvironment("QUORB_CONSOLE_WATCH");
    if (WindowsProgram.empty() || ConsoleWatch.empty())
      GTEST_SKIP() << "QUORB_WINDOWS_PROGRAM and QUORB_CONSOLE_WATCH name no Windows build";
    char folder[] = "/tmp/quorb-wine-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    Folder = folder;
    ReportPath = Folder + "/report";
  }

  void TearDown() override {
    Windows.reset();
    Linux.reset();
    if (InputWriter >= 0) close(InputWriter);
    if (!Folder.empty()) {
      std::remove(ReportPath.c_str());
      std::remove(InputPath.c_str());
      rmdir(Folder.c_str());
    }
  }

  // Both programs on terminals of the same size; `options` for both, the
  // Windows program's command added.
  void Start(TerminalSession::Options options = {}) {
    Linux = std::make_unique<TerminalSession>(options);
    options.Environment = {"WINEPREFIX=" + FromEnvironment("WINEPREFIX"), "WINEDEBUG=-all",
                           "QUORB_WINDOWS_PROGRAM=" + WindowsProgram, "QUORB_CONSOLE_WATCH=" + ConsoleWatch,
                           "QUORB_REPORT=" + ReportPath};
    options.ShellCommand = R"(exec setarch -R wine "$QUORB_CONSOLE_WATCH" "$QUORB_REPORT" "$QUORB_WINDOWS_PROGRAM")";
    Windows = std::make_unique<TerminalSession>(options);
  }

  // Standard input from a named pipe that stays open and empty, for both
  // programs: the test holds its writing end and writes nothing.
  std::string OpenInputPipe(const std::string& name) {
    const std::string path = Folder + "/" + name;
    if (mkfifo(path.c_str(), 0600) != 0) return "";
    InputPath = path;
    InputWriter = open(path.c_str(), O_RDWR | O_NONBLOCK);
    return path;
  }

  // True once the Windows screen, its cursor's visibility and (when it is
  // shown) its place are those of this build's program, fault locations
  // aside.  Both are read all the while, so a program still drawing catches
  // up.
  ::testing::AssertionResult SameScreen(int timeoutMilliseconds = StepMilliseconds) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    for (;;) {
      Pump(*Linux, 10);
      Pump(*Windows, 10);
      // Where a hidden cursor stands shows nothing.
      const bool sameCursor = Windows->CursorVisible() == Linux->CursorVisible() &&
                              (!Linux->CursorVisible() || Windows->Cursor() == Linux->Cursor());
      const bool same = WithoutLocations(Windows->Screen()) == WithoutLocations(Linux->Screen()) && sameCursor;
      if (same) return ::testing::AssertionSuccess();
      if (Clock::now() >= deadline) {
        return ::testing::AssertionFailure()
               << "Windows, cursor at " << Windows->Cursor().Row << "," << Windows->Cursor().Column
               << (Windows->CursorVisible() ? " shown" : " hidden") << ":\n"
               << Windows->Screen() << "this build, cursor at " << Linux->Cursor().Row << "," << Linux->Cursor().Column
               << (Linux->CursorVisible() ? " shown" : " hidden") << ":\n"
               << Linux->Screen();
      }
    }
  }

  // The keys typed at both, then the same screen; `shows` is what this
  // build's screen must hold once they are taken.
  ::testing::AssertionResult Type(std::string_view keys, std::string_view shows) {
    Linux->Send(keys);
    Windows->Send(keys);
    if (!Linux->WaitForText(shows, StepMilliseconds))
      return ::testing::AssertionFailure() << "this build does not show \"" << shows << "\":\n" << Linux->Screen();
    return SameScreen();
  }

  ::testing::AssertionResult BothShowTheMenu() {
    if (!Linux->WaitForRow(PromptRow, "?") || !Windows->WaitForRow(PromptRow, "?", StartMilliseconds))
      return ::testing::AssertionFailure() << "no menu:\n" << Windows->Screen();
    return SameScreen();
  }

  std::string Report() const {
    std::ifstream file(ReportPath);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  // Waits for a line of the watch's report, reading the Windows program's
  // output meanwhile.
  ::testing::AssertionResult ReportHas(const std::string& line, int timeoutMilliseconds = StepMilliseconds) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    for (;;) {
      if (("\n" + Report()).find("\n" + line + "\n") != std::string::npos) return ::testing::AssertionSuccess();
      if (Clock::now() >= deadline) return ::testing::AssertionFailure() << "no \"" << line << "\" in:\n" << Report();
      Pump(*Windows, 10);
    }
  }

  // A key for the exit pause, again and again until it is taken: keys that
  // come during the pause before its wait are discarded.
  void AnswerBothExitPauses() {
    EXPECT_TRUE(Linux->AnswerExitPause(StepMilliseconds).Ended);
    EXPECT_TRUE(Windows->AnswerExitPause(StepMilliseconds).Ended);
  }

  // The rows of the console's window at the end, from the watch's report.
  std::string ConsoleRows() const {
    const std::string report = Report();
    std::string rows;
    static const std::regex row("row [0-9]+ (.*)");
    for (auto match = std::sregex_iterator(report.begin(), report.end(), row); match != std::sregex_iterator(); ++match)
      rows += (*match)[1].str() + "\n";
    return rows;
  }

  // Both ended with status 0, the console as the Windows program found it,
  // and (unless `sameScreens` is false: the terminal showed its own echo)
  // the screens the same, that of the terminal and the console's own cells.
  void BothEnd(bool sameScreens = true) {
    const ProcessEnd linux = Linux->WaitForExit(StepMilliseconds);
    const ProcessEnd windows = Windows->WaitForExit(StepMilliseconds);
    EXPECT_TRUE(linux.Exited && linux.ExitStatus == 0) << linux.ExitStatus;
    EXPECT_TRUE(windows.Exited && windows.ExitStatus == 0) << windows.ExitStatus << "\n" << Report();
    EXPECT_TRUE(ReportHas("status 0"));
    const std::string report = Report();
    std::smatch found, after;
    ASSERT_TRUE(std::regex_search(report, found, std::regex("found (.*)\n"))) << report;
    ASSERT_TRUE(std::regex_search(report, after, std::regex("after (.*)\n"))) << report;
    EXPECT_EQ(after[1].str(), found[1].str()) << "the console's modes, cursor and code pages:\n" << report;
    if (!sameScreens) return;
    EXPECT_EQ(WithoutLocations(Windows->Screen()), WithoutLocations(Linux->Screen()));
    EXPECT_EQ(WithoutLocations(ConsoleRows()), WithoutLocations(Linux->Screen())) << "the console's own cells";
  }

  std::string WindowsProgram, ConsoleWatch, Folder, ReportPath, InputPath;
  int InputWriter = -1;
  std::unique_ptr<TerminalSession> Windows, Linux;
};

TEST_F(WineConsole, TheMenuAndQuitting) {
  Start();
  ASSERT_TRUE(BothShowTheMenu());
  ASSERT_TRUE(Type("0\r", "Thanks for using"));
  BothEnd();
}

// Every editing key of the line editor at the menu's prompt, each step's
// screen compared; the cursor's shape through the watch's report.
TEST_F(WineConsole, EveryEditingKey) {
  Start();
  ASSERT_TRUE(BothShowTheMenu());
  EXPECT_TRUE(ReportHas("cursor 25 1")) << "the underline while a line is read";
  struct Step {
    const char* Keys;
    const char* Shows;
    const char* What;
  };
  const Step steps[] = {
      {"abc def", "? abc def", "typed characters"},
      {"\x1b[HX", "? Xbc def", "Home, then a character in overwrite mode"},
      {"\x1b[F!", "? Xbc def!", "End"},
      {"\x1b[D\x1b[D\x7f", "? Xbc df!", "Left and Backspace"},
      {"\x1b[3~", "? Xbc d!", "Del"},
      {"\x1b[1;5D\x1b[1;5D\x1b[1;5C=", "? Xbc =!", "Ctrl-Left and Ctrl-Right"},
      {"\x1b[1;5F", "? Xbc =\n", "Ctrl-End"},
      {"\x1b[H\x1b[2~", "? Xbc =\n", "Home and Ins"},
      {"++", "? ++Xbc =", "inserting"},
      {"\t#", "? ++      #Xbc =", "Tab"},
      {"\x1b[F\x1b[C\x1b[C.", "? ++      #Xbc =  .", "End, and Right at the end"},
      {"\x14", "1       2       3       4", "Ctrl-T shows the key label line"},
      {"\x1bOP\x1b[A\x1b[24~\n", "? ++      #Xbc =  .", "F1, Up, F12 and Ctrl-J change nothing"},
      {"\x0b|", "? |+      #Xbc =  .", "Ctrl-K, then a character in overwrite mode again"},
  };
  for (const Step& step : steps) {
    ASSERT_TRUE(Type(step.Keys, step.Shows)) << step.What;
    if (std::string_view(step.Keys) == "\x1b[H\x1b[2~") {
      EXPECT_TRUE(ReportHas("cursor 50 1")) << "the half block in insert mode";
    }
  }
  Linux->Send("\x14");
  Windows->Send("\x14");
  ASSERT_TRUE(Linux->WaitForRow(25, "")) << "Ctrl-T hides the label line";
  ASSERT_TRUE(SameScreen());
  // Esc alone erases the line; Wine's console decides on a lone Esc itself.
  Linux->Send("\x1b");
  Windows->Send("\x1b");
  ASSERT_TRUE(Linux->WaitForRow(PromptRow, "?"));
  ASSERT_TRUE(SameScreen());
  ASSERT_TRUE(Type("0\r", "Thanks for using"));
  BothEnd();
}

// The factor listing waits for a key after each factor; any key ends the
// wait: Ctrl-C too (Wine raises its event for it, which the program takes as
// the key), and one without a character.
TEST_F(WineConsole, TheFactorListingWaitsForAKeyAfterEachFactor) {
  Start();
  ASSERT_TRUE(BothShowTheMenu());
  ASSERT_TRUE(Type("3\r", "above 0)?"));
  ASSERT_TRUE(Type("12\r", "\n 1\n"));
  ASSERT_TRUE(Type(" ", "\n 2\n"));
  ASSERT_TRUE(Type("\x03", "\n 3\n"));
  ASSERT_TRUE(Type("\r", "\n 4\n"));
  ASSERT_TRUE(Type("\x1b[A", "\n 6\n"));
  ASSERT_TRUE(Type("q", "(Y/N)?"));
  ASSERT_TRUE(Type("n\r", "<0> Quit"));
  ASSERT_TRUE(Type("0\r", "Thanks for using"));
  BothEnd();
}

// A fatal error: the report row (the locations aside), the exit pause, and
// the end after one key.
TEST_F(WineConsole, ADivisionByZeroReportsAndPauses) {
  Start();
  ASSERT_TRUE(BothShowTheMenu());
  ASSERT_TRUE(Type("4\r", "?"));
  ASSERT_TRUE(Type("5\r", "?"));
  ASSERT_TRUE(Type("3\r", "?"));
  ASSERT_TRUE(Type("0\r", "Hit any key to return to system"));
  EXPECT_NE(Windows->Screen().find("\nDivision by zero in module QUORB    at address "), std::string::npos)
      << Windows->Screen();
  AnswerBothExitPauses();
  BothEnd();
}

// Ctrl-C while a line is typed: the text, "*Break*" after it, the exit pause.
TEST_F(WineConsole, CtrlCBreaksTheLine) {
  Start();
  ASSERT_TRUE(BothShowTheMenu());
  ASSERT_TRUE(Type("12", "? 12"));
  ASSERT_TRUE(Type("\x03", "Hit any key to return to system"));
  EXPECT_EQ(Windows->Row(PromptRow), "? 12*Break*");
  AnswerBothExitPauses();
  BothEnd();
}

}  // namespace

namespace {

// Ctrl-C while a line is read from a pipe that sends nothing: the wait ends
// as a break, with no exit pause (standard input is not the console).  On
// the Linux program the terminal's interrupt does it, on the Windows one
// the console's Ctrl-C event.
TEST_F(WineConsole, CtrlCBreaksARedirectedInputRead) {
  TerminalSession::Options options;
  options.InputFile = OpenInputPipe("input");
  ASSERT_FALSE(options.InputFile.empty());
  Start(options);
  ASSERT_TRUE(Linux->WaitForRow(PromptRow, "?"));
  ASSERT_TRUE(Windows->WaitForRow(PromptRow, "?", StartMilliseconds));
  ASSERT_TRUE(SameScreen());
  // The terminal echoes ^C itself (nobody reads it), over both screens.
  Linux->Send("\x03");
  Windows->Send("\x03");
  ASSERT_TRUE(Linux->WaitForText("*Break*")) << Linux->Screen();
  BothEnd(false);
  const std::string rows = ConsoleRows();
  EXPECT_NE(rows.find("\n? *Break*\n"), std::string::npos) << "the console's own cells:\n" << rows;
  EXPECT_EQ(rows.find("Hit any key"), std::string::npos) << rows;
  EXPECT_EQ(Linux->Screen().find("Hit any key"), std::string::npos);
}

// A window of 40 columns: the menu's long lines wrap at 40, as the window
// was at start.
TEST_F(WineConsole, TheWindowsSizeAtStart) {
  TerminalSession::Options options;
  options.Columns = 40;
  Start(options);
  ASSERT_TRUE(Linux->WaitForText("<0> Quit"));
  ASSERT_TRUE(Windows->WaitForText("<0> Quit", StartMilliseconds));
  ASSERT_TRUE(SameScreen());
  ASSERT_TRUE(Type("0\r", "Thanks for using"));
  BothEnd();
}

}  // namespace
