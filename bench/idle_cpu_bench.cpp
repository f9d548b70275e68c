// The CPU time the program uses while it waits for a key on a terminal: at the
// menu's line input and in the factor listing's key wait.  Each wait is timed
// as two whole runs on a pseudo-terminal, one that idles 2 seconds in the wait
// and a baseline that goes through the same steps without idling; the
// difference of their CPU times (user + system, from wait4) over the 2
// seconds is the share of one core the waiting costs.  Target: below 1 %.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto IdleTime = std::chrono::seconds(2);
// Output that stops for this long means the program has reached its wait.
constexpr int QuietMilliseconds = 150;

class Session {
 public:
  Session() {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    Child = forkpty(&Master, nullptr, nullptr, &size);
    if (Child < 0) throw std::runtime_error("forkpty");
    if (Child == 0) {
      char program[] = QUORB_PROGRAM;
      char* argv[] = {program, nullptr};
      char term[] = "TERM=xterm-256color";
      char lang[] = "LANG=C.UTF-8";
      char* envp[] = {term, lang, nullptr};
      execve(program, argv, envp);
      _exit(127);
    }
  }
  ~Session() {
    if (Child > 0) {
      kill(Child, SIGKILL);
      waitpid(Child, nullptr, 0);
    }
    close(Master);
  }

  // Reads until `text` has come and the output has then been quiet.
  void WaitUntilWaiting(std::string_view text) {
    auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
      bool came = Read(QuietMilliseconds);
      if (!came && Output.find(text) != std::string::npos) {
        Output.clear();
        return;
      }
    }
    throw std::runtime_error("the program never showed " + std::string(text));
  }

  void Send(std::string_view bytes) {
    if (write(Master, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      throw std::runtime_error("write");
  }

  // The CPU seconds of the whole run, once it has ended.
  double WaitForEnd() {
    auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
      int status = 0;
      rusage usage{};
      if (wait4(Child, &status, WNOHANG, &usage) == Child) {
        Child = -1;
        return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
      }
      Read(10);
    }
    throw std::runtime_error("the program did not end");
  }

 private:
  static double Seconds(timeval t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; }

  bool Read(int timeoutMilliseconds) {
    pollfd master{Master, POLLIN, 0};
    if (poll(&master, 1, timeoutMilliseconds) <= 0) return false;
    char buffer[4096];
    ssize_t n = read(Master, buffer, sizeof buffer);
    if (n <= 0) return false;
    Output.append(buffer, static_cast<std::size_t>(n));
    // A cursor position request (DSR 6, CSI 6 n) gets the answer a terminal
    // would give (CPR, CSI 1 ; 1 R).
    if (Output.find("\x1b[6n") != std::string::npos) {
      Output.erase(Output.find("\x1b[6n"), 4);
      Send("\x1b[1;1R");
    }
    return true;
  }

  int Master = -1;
  pid_t Child = -1;
  std::string Output;
};

struct Step {
  std::string_view WaitFor;
  std::string_view Keys;
  bool IdleHere;  // the idle run waits IdleTime before sending the keys
};

double RunSteps(const std::vector<Step>& steps, bool idle) {
  Session session;
  for (const Step& step : steps) {
    session.WaitUntilWaiting(step.WaitFor);
    if (idle && step.IdleHere) std::this_thread::sleep_for(IdleTime);
    session.Send(step.Keys);
  }
  return session.WaitForEnd();
}

void Report(const char* name, const std::vector<Step>& steps) {
  double baseline = RunSteps(steps, false);
  double idling = RunSteps(steps, true);
  double share = (idling - baseline) / std::chrono::duration<double>(IdleTime).count() * 100;
  std::printf("%-26s baseline %7.2f ms  with 2 s idle %7.2f ms  idle CPU %6.3f %% of one core (target < 1 %%)\n", name,
              baseline * 1e3, idling * 1e3, share < 0 ? 0.0 : share);
  std::fflush(stdout);
}

}  // namespace

int main() {
  Report("menu line input", {{"<0> Quit", "0\r", true}});
  Report("factor listing key wait", {{"<0> Quit", "3\r", false},
                                     {"above 0)", "2\r", false},
                                     {"1", " ", true},
                                     {"(Y/N)", "n\r", false},
                                     {"<0> Quit", "0\r", false}});
  return 0;
}
