// The program in real shell pipelines started at a terminal, so that a
// controlling terminal exists: a program that does not read the terminal
// leaves it alone (its signal keys reach the whole pipeline, no query's
// answer lands in another program's input), one whose streams are both
// redirected touches it not at all, and a reader that goes away ends it.
// Then redirected output under back-pressure: nothing held is lost, on any
// way out.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/e2e/program_runs.h"

namespace {

constexpr int PromptRow = 12;
const std::string Farewell = std::string(FarewellRow) + "\r\n";

// A folder of its own for the files of one test, removed with it.
class Folder {
 public:
  Folder() {
    char pattern[] = "/tmp/quorb-pipeline-XXXXXX";
    if (mkdtemp(pattern) != nullptr) Path = pattern;
  }
  ~Folder() {
    if (!Path.empty()) std::system(("rm -rf " + Path).c_str());
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  std::string File(const char* name) const { return Path + "/" + name; }

  std::string Path;
};

std::string Contents(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Whether every process of the process group is stopped (state T in
// /proc/PID/stat, whose fifth field is the group).
bool GroupStopped(pid_t group) {
  int members = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = '?';
    long parent = 0, processGroup = 0;
    std::istringstream(line.substr(close + 1)) >> state >> parent >> processGroup;
    if (processGroup != group) continue;
    ++members;
    if (state != 'T') return false;
  }
  return members > 0;
}

bool WaitForGroupStopped(pid_t group) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!GroupStopped(group)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// What the program must not have sent to a terminal it does not read: the
// cursor style query, the device attributes query, keypad transmit mode.
::testing::AssertionResult SentNoQueryAndNoKeypadMode(const std::string& raw) {
  for (const char* sequence : {"\x1bP$q", "\x1b[c", "\x1b[?1h", "\x1b="}) {
    if (raw.find(sequence) != std::string::npos)
      return ::testing::AssertionFailure() << "sent " << testing::PrintToString(std::string(sequence));
  }
  return ::testing::AssertionSuccess();
}

TerminalSession::Options InShell(const std::string& command) {
  TerminalSession::Options options;
  options.ShellCommand = command;
  return options;
}

struct SignalKey {
  const char* Name;
  const char* Key;
};

void PrintTo(const SignalKey& key, std::ostream* out) { *out << key.Name; }

class PipelineAtATerminal : public testing::TestWithParam<SignalKey> {};

// Standard input a pipe that never ends, standard output the terminal: the
// program draws its screen but leaves the terminal's settings as they are,
// so Ctrl-C (the break), Ctrl-\ and Ctrl-Z act on every command of the
// pipeline, the program included.
TEST_P(PipelineAtATerminal, TheTerminalsSignalKeysReachEveryCommand) {
  TerminalSession session(InShell("tail -f /dev/null | \"$QUORBINETTE\""));
  ASSERT_TRUE(session.WaitForRow(PromptRow, "?")) << session.Screen();
  EXPECT_EQ(session.Settings(), session.SettingsBefore()) << "the terminal's own settings";
  EXPECT_TRUE(SentNoQueryAndNoKeypadMode(session.RawOutput()));
  if (std::string_view(GetParam().Key) == "\x1a") {
    session.Send(GetParam().Key);
    ASSERT_TRUE(WaitForGroupStopped(session.Pid())) << "the pipeline did not stop";
    kill(-session.Pid(), SIGCONT);
    session.Send("\x03");
  } else {
    session.Send(GetParam().Key);
  }
  const ProcessEnd end = session.WaitForExit();
  ASSERT_TRUE(end.Ended) << "the pipeline still runs:\n" << session.Screen();
  EXPECT_EQ(session.Settings(), session.SettingsBefore());
  EXPECT_TRUE(session.CursorVisible());
  if (std::string_view(GetParam().Key) != "\x1c") {
    EXPECT_NE(session.Screen().find("*Break*"), std::string::npos) << session.Screen();
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, PipelineAtATerminal,
                         testing::Values(SignalKey{"CtrlC", "\x03"}, SignalKey{"CtrlBackslash", "\x1c"},
                                         SignalKey{"CtrlZThenCtrlC", "\x1a"}),
                         [](const auto& p) { return std::string(p.param.Name); });

// `cat | program`: cat reads the terminal, which echoes what is typed and
// turns Enter into a line feed; no answer to a query of the program's gets
// into cat's input, so the first line typed is the menu choice.
TEST(PipelineAtATerminal, AnotherReaderOfTheTerminalGetsOnlyWhatIsTyped) {
  TerminalSession session(InShell("cat | \"$QUORBINETTE\""));
  ASSERT_TRUE(session.WaitForRow(PromptRow, "?")) << session.Screen();
  session.Send("0\r");
  ASSERT_TRUE(session.WaitForText(FarewellRow)) << session.Screen();
  EXPECT_EQ(session.Screen().find("Redo from start"), std::string::npos) << session.Screen();
  EXPECT_TRUE(SentNoQueryAndNoKeypadMode(session.RawOutput()));
  session.Send("\x04");  // cat's end of input
  EXPECT_TRUE(session.WaitForExit().Ended) << session.Screen();
  EXPECT_EQ(session.Settings(), session.SettingsBefore());
}

// Neither standard stream is the terminal: the terminal gets nothing at all
// from the program (nothing to clear, query or restore), whether the run
// ends by itself or by Ctrl-C.
TEST(PipelineAtATerminal, BothStreamsRedirectedLeaveTheTerminalUntouched) {
  Folder folder;
  const struct {
    const char* Input;
    const char* Typed;
    std::string Output;
  } cases[] = {
      {"printf '0\\r'", "", MenuOutput() + "0\r\n" + Farewell},
      {"tail -f /dev/null", "\x03", MenuOutput() + "*Break*"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Input);
    const std::string output = folder.File("output");
    std::remove(output.c_str());
    TerminalSession session(InShell(std::string(c.Input) + " | \"$QUORBINETTE\" > " + output));
    // The menu in the file shows that the program waits for its input.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (Contents(output).find("? ") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    session.Send(c.Typed);
    ASSERT_TRUE(session.WaitForExit().Ended);
    EXPECT_EQ(Contents(output), c.Output);
    EXPECT_EQ(session.RawOutput().find('\x1b'), std::string::npos)
        << "the program wrote to the terminal: " << testing::PrintToString(session.RawOutput());
    EXPECT_EQ(session.Settings(), session.SettingsBefore());
  }
}

// The reader of the program's output goes away: the program ends at once,
// by SIGPIPE as a filter does (the shell's status 141), and puts back a
// terminal it was using as its keyboard.
TEST(PipelineAtATerminal, AReaderThatGoesAwayEndsTheProgram) {
  {
    SCOPED_TRACE("standard input a pipe too");
    TerminalSession session(
        InShell("yes 1 | \"$QUORBINETTE\" | head -c 100 > /dev/null; echo \"statuses ${PIPESTATUS[*]}\""));
    EXPECT_TRUE(session.WaitForText("statuses 141 141 0")) << session.Screen();
    EXPECT_TRUE(session.WaitForExit().Ended);
  }
  {
    SCOPED_TRACE("standard input the terminal");
    TerminalSession session(
        InShell("\"$QUORBINETTE\" | { head -c 100 > /dev/null; exec 0<&-; echo 'head has gone'; }; "
                "echo \"status ${PIPESTATUS[0]}\""));
    // The menu went to head, which has read its 100 bytes and gone, and the
    // pipe has no reader left; the next output, the menu drawn again, meets
    // the broken pipe.
    ASSERT_TRUE(session.WaitForText("head has gone")) << session.Screen();
    session.Send("9\r");
    EXPECT_TRUE(session.WaitForText("status 141")) << session.Screen();
    EXPECT_TRUE(session.WaitForExit().Ended);
    EXPECT_EQ(session.Settings(), session.SettingsBefore());
    EXPECT_TRUE(session.CursorVisible());
    EXPECT_EQ(session.RawOutput().rfind("\x1b[?1l\x1b>"), session.RawOutput().rfind("\x1b[?1"))
        << "the keypad in its normal mode again";
  }
}

// `program | tee log`: the keyboard is the terminal, and the text reaches it
// through tee.  The program clears the terminal (the cursor home, where the
// text goes on) but never moves or hides the cursor otherwise: it shows
// while the user types, and the end leaves it where the text is, so the
// farewell comes after the menu and not over its top rows.
TEST(PipelineAtATerminal, OutputThroughAnotherProgramGoesOnWhereItsTextIs) {
  Folder folder;
  TerminalSession session(InShell("\"$QUORBINETTE\" | tee " + folder.File("log")));
  ASSERT_TRUE(session.WaitForRow(PromptRow, "?")) << session.Screen();
  ASSERT_TRUE(session.WaitForCursor({PromptRow, 3})) << session.Screen();
  EXPECT_TRUE(session.CursorVisible()) << "the cursor shows while a line is typed";
  for (int row = 1; row <= static_cast<int>(MenuRows.size()); ++row) EXPECT_EQ(session.Row(row), MenuRows[row - 1]);
  session.Send("0\r");
  ASSERT_TRUE(session.WaitForExit().Ended) << session.Screen();
  EXPECT_EQ(session.Row(PromptRow), "? 0");
  EXPECT_EQ(session.Row(PromptRow + 1), FarewellRow) << session.Screen();
  EXPECT_EQ(session.Row(1), TitleRow) << session.Screen();
  EXPECT_TRUE(session.CursorVisible());
  EXPECT_EQ(session.Settings(), session.SettingsBefore());
  EXPECT_EQ(Contents(folder.File("log")), MenuOutput() + "0\r\n" + Farewell);
}

// ---------------------------------------------------------------------------
// Back-pressure: standard input a file that makes far more output than a
// pipe holds, standard output a pipe that the test leaves unread until the
// program waits for it to drain, and no terminal at all.

// Each unknown choice draws the menu again.
constexpr int Redraws = 200;

std::string BackPressureInput() {
  std::string input;
  for (int i = 0; i < Redraws; ++i) input += "9\r";
  return input + "0\r";
}

std::string BackPressureOutput() {
  std::string output;
  for (int i = 0; i < Redraws; ++i) output += MenuOutput() + "9\r\n";
  return output + MenuOutput() + "0\r\n" + Farewell;
}

struct Pressure {
  const char* Name;
  int Signal;   // sent while the program waits for the pipe; 0: none
  bool Ending;  // the signal ends the program
};

void PrintTo(const Pressure& pressure, std::ostream* out) { *out << pressure.Name; }

class RedirectedOutputUnderBackPressure : public testing::TestWithParam<Pressure> {};

// Without a signal, or with one that ends nothing (a window change), every
// byte arrives; with an ending signal or a fault, everything the program had
// written before it: the held bytes and the rest of the write that waited
// for room, never a cut at a multiple of the 16 KB held.
TEST_P(RedirectedOutputUnderBackPressure, LosesNothingHeld) {
  const Pressure& pressure = GetParam();
  if (access("/proc/self/syscall", R_OK) != 0) GTEST_SKIP() << "system calls cannot be read from /proc";
  Folder folder;
  const std::string inputPath = folder.File("input");
  {
    std::ofstream input(inputPath, std::ios::binary);
    input << BackPressureInput();
  }
  int output[2];
  ASSERT_EQ(pipe(output), 0);
  const pid_t program = fork();
  ASSERT_GE(program, 0);
  if (program == 0) {
    setsid();  // no controlling terminal
    const int input = open(inputPath.c_str(), O_RDONLY);
    dup2(input, 0);
    dup2(output[1], 1);
    // A sanitizer build leaves the abort to the program.
    ExecProgram({"ASAN_OPTIONS=handle_abort=0"});
  }
  close(output[1]);
  // A program left running by a failed check is killed.
  struct Reaper {
    pid_t Program;
    bool Reaped = false;
    ~Reaper() {
      if (Reaped) return;
      kill(Program, SIGKILL);
      waitpid(Program, nullptr, 0);
    }
  } reaper{program};
  const std::string syscall = "/proc/" + std::to_string(program) + "/syscall";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    long number = -1;
    std::ifstream(syscall) >> number;
    if (number == SYS_poll || number == SYS_ppoll) break;
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the program never waited for the pipe";
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (pressure.Signal != 0) {
    // Delivered while nothing was read: the wait for the pipe was cut short.
    kill(program, pressure.Signal);
    ASSERT_TRUE(WaitUntilDelivered(program, pressure.Signal));
  }
  std::string written;
  for (;;) {
    pollfd ready = {output[0], POLLIN, 0};
    ASSERT_GT(poll(&ready, 1, 10000), 0) << "no end of output";
    char bytes[65536];
    const ssize_t got = read(output[0], bytes, sizeof bytes);
    if (got <= 0) break;
    written.append(bytes, static_cast<std::size_t>(got));
  }
  close(output[0]);
  int status = 0;
  ASSERT_EQ(waitpid(program, &status, 0), program);
  reaper.Reaped = true;
  const std::string expected = BackPressureOutput();
  if (!pressure.Ending) {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected) << "the output differs from the expected";
    return;
  }
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == pressure.Signal) << "status " << status;
  EXPECT_GT(written.size(), std::size_t{65536}) << "more than the pipe held";
  EXPECT_NE(written.size() % 16384, 0u) << "cut at a multiple of the held 16 KB: " << written.size();
  EXPECT_TRUE(expected.starts_with(written)) << "not what the program wrote";
}

INSTANTIATE_TEST_SUITE_P(Signals, RedirectedOutputUnderBackPressure,
                         testing::Values(Pressure{"NoSignal", 0, false}, Pressure{"WindowChange", SIGWINCH, false},
                                         Pressure{"SIGTERM", SIGTERM, true}, Pressure{"SIGHUP", SIGHUP, true},
                                         Pressure{"SIGQUIT", SIGQUIT, true}, Pressure{"SIGUSR1", SIGUSR1, true},
                                         Pressure{"AnAbort", SIGABRT, true}),
                         [](const auto& p) { return std::string(p.param.Name); });

}  // namespace
