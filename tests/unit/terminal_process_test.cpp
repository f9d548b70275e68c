// The terminal platform in a child process on a pseudo-terminal: signals
// must leave the terminal as the child found it.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"

namespace {

// The child: opens the platform, shows HELLO (released, as before a wait),
// with `held` puts that text on row 2 in a frame that it does not release,
// tells `ready` that it is about to wait, and ends through the platform on
// the first key: status 42 for a break, the code of a character.
[[noreturn]] void RunChild(int terminal, int ready, const char* held) {
  setpgid(0, 0);  // a process group of its own with a parent in the session, as under a shell
  // As a shell starts a job in the foreground: a suite run as a background
  // job hands its children the interrupt and quit signals ignored, and the
  // program rightly keeps them so.
  signal(SIGINT, SIG_DFL);
  signal(SIGQUIT, SIG_DFL);
  dup2(terminal, STDIN_FILENO);
  dup2(terminal, STDOUT_FILENO);
  setenv("TERM", "xterm", 1);
  const rlimit noCore = {0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  const Platform platform = OpenPlatform();
  const std::uint8_t hello[] = {'H', 'E', 'L', 'L', 'O'};
  platform.Display->PutCells(1, 1, hello, 5);
  platform.Display->Flush();
  platform.Display->Release();
  if (held != nullptr) {
    platform.Display->PutCells(2, 1, reinterpret_cast<const std::uint8_t*>(held), static_cast<int>(std::strlen(held)));
    platform.Display->Flush();
  }
  const char waiting = 'w';
  if (write(ready, &waiting, 1) != 1) _exit(98);
  const Key key = platform.Keys->TakeKey();
  if (key == Key::BreakKey()) platform.ThisProcess->End(42);
  if (key.Kind == KeyKind::Character) platform.ThisProcess->End(key.Code);
  _exit(99);
}

class TerminalProcess : public testing::Test {
 protected:
  void SetUp() override {
    winsize size = {25, 80, 0, 0};
    ASSERT_EQ(openpty(&Master, &Slave, nullptr, nullptr, &size), 0);
    ASSERT_EQ(tcgetattr(Slave, &Found), 0);
  }
  void TearDown() override {
    if (Child > 0) {
      kill(Child, SIGKILL);
      waitpid(Child, nullptr, 0);
    }
    close(Master);
    close(Slave);
  }

  // Starts the child and returns once it waits for its first key, with any
  // held frame in place.
  void Start(const char* held = nullptr) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    Child = fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) RunChild(Slave, ready[1], held);
    close(ready[1]);
    pollfd waiting = {ready[0], POLLIN, 0};
    char byte = 0;
    const bool told = poll(&waiting, 1, 5000) == 1 && read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    ASSERT_TRUE(told) << "the child reached its wait";
    ASSERT_TRUE(ReadUntil("HELLO"));
    Output.clear();
  }

  // Reads the child's output until it holds `text`, for at most five seconds.
  bool ReadUntil(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (Output.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      pollfd ready = {Master, POLLIN, 0};
      if (poll(&ready, 1, 100) <= 0) continue;
      char bytes[4096];
      const ssize_t got = read(Master, bytes, sizeof bytes);
      if (got <= 0) return false;
      Output.append(bytes, static_cast<std::size_t>(got));
    }
    return true;
  }

  int WaitForChild(int options = 0) {
    int status = 0;
    EXPECT_EQ(waitpid(Child, &status, options), Child);
    if (!WIFSTOPPED(status)) Child = -1;
    return status;
  }

  void ExpectSettingsAsFound() const {
    termios now{};
    ASSERT_EQ(tcgetattr(Slave, &now), 0);
    EXPECT_EQ(now.c_iflag, Found.c_iflag);
    EXPECT_EQ(now.c_oflag, Found.c_oflag);
    EXPECT_EQ(now.c_lflag, Found.c_lflag);
    EXPECT_EQ(now.c_cflag, Found.c_cflag);
    EXPECT_EQ(now.c_cc[VMIN], Found.c_cc[VMIN]);
  }
  bool InRawMode() const {
    termios now{};
    return tcgetattr(Slave, &now) == 0 && (now.c_lflag & (ICANON | ECHO | ISIG)) == 0;
  }

  int Master = -1, Slave = -1;
  pid_t Child = -1;
  termios Found{};
  std::string Output;
};

TEST_F(TerminalProcess, EndingSignalsRestoreTheTerminalAndEndByTheSameSignal) {
  for (int signal : {SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signal));
    Start();
    ASSERT_TRUE(InRawMode());
    kill(Child, signal);
    const int status = WaitForChild();
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), signal);
    ExpectSettingsAsFound();
    EXPECT_TRUE(ReadUntil("\x1b[?25h")) << "the cursor shown again";
  }
}

// A frame the display still holds when an ending signal comes goes out
// before the restore, so the screen is left as the program last drew it.
TEST_F(TerminalProcess, AnEndingSignalSendsTheHeldFramesBeforeTheRestore) {
  Start("STILL HELD");
  kill(Child, SIGTERM);
  EXPECT_TRUE(WIFSIGNALED(WaitForChild()));
  ASSERT_TRUE(ReadUntil("\x1b[?25h")) << "the cursor shown again";
  const std::size_t held = Output.find("STILL HELD");
  ASSERT_NE(held, std::string::npos) << "the held frame was dropped";
  EXPECT_LT(held, Output.rfind("\x1b[?25h"));
  EXPECT_EQ(Output.find('\x18'), std::string::npos) << "no frame was cut";
}

TEST_F(TerminalProcess, StopGivesTheTerminalBackAndContinueRedraws) {
  Start();
  kill(Child, SIGWINCH);
  EXPECT_TRUE(ReadUntil("\x1b[2J")) << "a resize redraws";
  EXPECT_TRUE(ReadUntil("HELLO"));

  kill(Child, SIGTSTP);
  const int stopped = WaitForChild(WUNTRACED);
  ASSERT_TRUE(WIFSTOPPED(stopped));
  EXPECT_EQ(WSTOPSIG(stopped), SIGTSTP);
  ExpectSettingsAsFound();

  Output.clear();
  kill(Child, SIGCONT);
  EXPECT_TRUE(ReadUntil("\x1b[2J"));
  EXPECT_TRUE(ReadUntil("HELLO"));
  EXPECT_TRUE(InRawMode());

  ASSERT_EQ(write(Master, "q", 1), 1);
  const int ended = WaitForChild();
  EXPECT_TRUE(WIFEXITED(ended));
  EXPECT_EQ(WEXITSTATUS(ended), 'q');
  ExpectSettingsAsFound();
}

TEST_F(TerminalProcess, InterruptIsTheBreakKeyAndCtrlCAByte) {
  Start();
  kill(Child, SIGINT);
  int status = WaitForChild();
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 42);
  ExpectSettingsAsFound();

  Start();
  ASSERT_EQ(write(Master, "\x03", 1), 1);
  status = WaitForChild();
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3) << "Ctrl-C typed in raw mode is byte 3, no signal";
}

}  // namespace
