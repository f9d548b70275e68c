// How many write calls the program makes to a terminal: for its first menu,
// for each typed key, and for a screen entered from the menu.  Over ssh each
// write is a packet of its own, and a terminal may show what one write left
// half drawn.  The built program runs on a pseudo-terminal under strace,
// which logs every write to standard output; the baseline, counted in the
// same run, is the number of frames the program shows (one per step:
// the menu, each key, the screen).  Target: one write per frame.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

using Clock = std::chrono::steady_clock;
// Output that stops for this long means the program has reached its wait.
constexpr int QuietMilliseconds = 300;

class TracedSession {
 public:
  explicit TracedSession(const std::string& log) : Log(log) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    Child = forkpty(&Master, nullptr, nullptr, &size);
    if (Child < 0) throw std::runtime_error("forkpty");
    if (Child == 0) {
      setenv("TERM", "xterm-256color", 1);
      execlp("strace", "strace", "-f", "-qq", "-e", "trace=write,writev", "-o", log.c_str(), QUORB_PROGRAM,
             static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~TracedSession() {
    kill(Child, SIGKILL);
    waitpid(Child, nullptr, 0);
    close(Master);
    std::remove(Log.c_str());
  }
  TracedSession(const TracedSession&) = delete;
  TracedSession& operator=(const TracedSession&) = delete;

  // Reads until `text` has come and the output has then been quiet.
  void WaitFor(std::string_view text) {
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < deadline) {
      pollfd ready = {Master, POLLIN, 0};
      if (poll(&ready, 1, QuietMilliseconds) > 0) {
        char bytes[4096];
        const ssize_t count = read(Master, bytes, sizeof bytes);
        if (count <= 0) break;
        Output.append(bytes, static_cast<std::size_t>(count));
      } else if (Output.find(text) != std::string::npos) {
        Output.clear();
        return;
      }
    }
    throw std::runtime_error("the program never showed " + std::string(text) + " (is strace installed?)");
  }

  void Type(std::string_view bytes) {
    if (write(Master, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      throw std::runtime_error("write");
  }

  // The writes to standard output (the terminal) logged since the last call.
  int NewWrites() {
    std::ifstream log(Log);
    std::string line;
    int writes = 0;
    while (std::getline(log, line)) {
      if (line.find("write(1,") != std::string::npos || line.find("writev(1,") != std::string::npos) ++writes;
    }
    const int fresh = writes - Counted;
    Counted = writes;
    return fresh;
  }

 private:
  std::string Log;
  pid_t Child = -1;
  int Master = -1;
  std::string Output;
  int Counted = 0;
};

}  // namespace

int main() {
  char log[] = "/tmp/quorb-writes-XXXXXX";
  const int descriptor = mkstemp(log);
  if (descriptor < 0) throw std::runtime_error("mkstemp");
  close(descriptor);

  TracedSession session(log);
  session.WaitFor("? ");
  const int menuWrites = session.NewWrites();

  // Typed keys at the menu's prompt: characters and a backspace.
  constexpr std::string_view Keys = "12345678\x7f\x7f\x7f\x7f\x7f\x7f\x7f";
  int keyWrites = 0;
  for (char key : Keys) {
    session.Type(std::string_view(&key, 1));
    session.WaitFor(key == '\x7f' ? "" : std::string_view(&key, 1));
    keyWrites += session.NewWrites();
  }
  // The last backspace left "1": Enter goes to the Fahrenheit screen.
  session.Type("\r");
  session.WaitFor("? ");
  const int screenWrites = session.NewWrites();

  const double perKey = static_cast<double>(keyWrites) / static_cast<double>(Keys.size());
  std::printf("first menu frame:   %d writes (baseline 1 frame): %.2f writes per frame; target 1\n", menuWrites,
              static_cast<double>(menuWrites));
  std::printf("typed keys:         %d writes for %zu keys (baseline %zu frames): %.2f writes per frame; target 1\n",
              keyWrites, Keys.size(), Keys.size(), perKey);
  std::printf("screen after Enter: %d writes (baseline 1 frame): %.2f writes per frame; target 1\n", screenWrites,
              static_cast<double>(screenWrites));
  return 0;
}
