// What the whole program costs the machine, measured on whole processes:
//   - peak resident memory of a redirected run through every screen (the
//     child's ru_maxrss from wait4), against that of /bin/true; target at
//     most 4 MB;
//   - start-up to the first menu on a pseudo-terminal (from the fork to the
//     moment the menu's line input shows the cursor), the median of many
//     runs, against the start-up and end of /bin/true on a pseudo-terminal
//     measured in the same run; target under 5 ms;
//   - a leak check of the same redirected run under valgrind, when it is
//     installed.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Through every screen and back to the menu each time, then quit.
constexpr std::string_view EveryScreenKeys =
    "1\r212\rn\r2\r100\rn\r3\r12\rkkkkkn\r4\r6\r1\r7\rkq\r5\r2\r10\rn\r6\r10\rn\r7\r3\r4\rn\r8\r5\r3\rn\r0\r";
constexpr int StartUpRuns = 101;

struct Ended {
  int Status = 0;
  long PeakKilobytes = 0;
  std::string Output;
};

// Runs `argv` in a session of its own without a terminal, `input` as its
// standard input and its standard output (and, with `errorsToo`, its standard
// error) read to the end.
Ended RunRedirected(std::vector<std::string> argv, std::string_view input, bool errorsToo = false) {
  int toChild[2], fromChild[2];
  if (pipe(toChild) != 0 || pipe(fromChild) != 0) throw std::runtime_error("pipe");
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork");
  if (child == 0) {
    setsid();
    dup2(toChild[0], 0);
    dup2(fromChild[1], 1);
    dup2(errorsToo ? fromChild[1] : open("/dev/null", O_WRONLY), 2);
    close_range(3, ~0U, 0);
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    char term[] = "TERM=xterm-256color";
    char lang[] = "LANG=C.UTF-8";
    char* envp[] = {term, lang, nullptr};
    execve(args[0], args.data(), envp);
    _exit(127);
  }
  close(toChild[0]);
  close(fromChild[1]);
  if (write(toChild[1], input.data(), input.size()) != static_cast<ssize_t>(input.size()))
    throw std::runtime_error("write");
  close(toChild[1]);
  Ended end;
  char buffer[4096];
  for (ssize_t n; (n = read(fromChild[0], buffer, sizeof buffer)) > 0;)
    end.Output.append(buffer, static_cast<std::size_t>(n));
  close(fromChild[0]);
  rusage usage{};
  wait4(child, &end.Status, 0, &usage);
  end.PeakKilobytes = usage.ru_maxrss;
  return end;
}

// Seconds from the fork until the terminal's bytes hold `until` (or, when it
// is empty, until the program has ended and closed the terminal).
double StartUpSeconds(const char* program, std::string_view until) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  const auto start = Clock::now();
  const pid_t child = forkpty(&master, nullptr, nullptr, &size);
  if (child < 0) throw std::runtime_error("forkpty");
  if (child == 0) {
    char path[256];
    std::snprintf(path, sizeof path, "%s", program);
    char* argv[] = {path, nullptr};
    char term[] = "TERM=xterm-256color";
    char lang[] = "LANG=C.UTF-8";
    char* envp[] = {term, lang, nullptr};
    execve(path, argv, envp);
    _exit(127);
  }
  std::string bytes;
  double seconds = -1;
  for (;;) {
    pollfd ready{master, POLLIN, 0};
    if (poll(&ready, 1, 5000) <= 0) break;
    char buffer[4096];
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) {  // the end: the last descriptor of the terminal is closed
      if (until.empty()) seconds = std::chrono::duration<double>(Clock::now() - start).count();
      break;
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
    if (!until.empty() && bytes.find(until) != std::string::npos) {
      seconds = std::chrono::duration<double>(Clock::now() - start).count();
      break;
    }
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(master);
  if (seconds < 0) throw std::runtime_error(std::string(program) + " never got there");
  return seconds;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void PeakMemory() {
  const Ended program = RunRedirected({QUORB_PROGRAM}, EveryScreenKeys);
  const Ended baseline = RunRedirected({"/bin/true"}, "");
  if (!WIFEXITED(program.Status) || WEXITSTATUS(program.Status) != 0 ||
      !program.Output.ends_with("hope it helped you.\r\n"))
    throw std::runtime_error("the run through every screen went wrong");
  std::printf(
      "peak resident memory, every screen redirected: %5ld KB  (/bin/true %ld KB, ratio %.2f; target <= 4096 KB)\n",
      program.PeakKilobytes, baseline.PeakKilobytes,
      static_cast<double>(program.PeakKilobytes) / static_cast<double>(baseline.PeakKilobytes));
  std::fflush(stdout);
}

void StartUp() {
  // The cursor is shown (DECTCEM, CSI ? 25 h) once the menu's line input
  // waits: the whole menu has been drawn by then.
  constexpr std::string_view MenuWaiting = "\x1b[?25h";
  std::vector<double> program, baseline;
  // Interleaved, so that a change of the machine's load meets both alike.
  for (int run = 0; run < StartUpRuns; ++run) {
    program.push_back(StartUpSeconds(QUORB_PROGRAM, MenuWaiting));
    baseline.push_back(StartUpSeconds("/bin/true", ""));
  }
  const double median = Median(program), trueMedian = Median(baseline);
  std::printf(
      "start-up to the first menu on a pty, median of %d: %.3f ms  (/bin/true %.3f ms, ratio %.2f; "
      "target < 5 ms)\n",
      StartUpRuns, median * 1e3, trueMedian * 1e3, median / trueMedian);
  std::fflush(stdout);
}

void Leaks() {
  if (access("/usr/bin/valgrind", X_OK) != 0) {
    std::printf("leak check: valgrind is not installed (the sanitize build's LeakSanitizer checks every test run)\n");
    return;
  }
  const Ended run =
      RunRedirected({"/usr/bin/valgrind", "--leak-check=full", "--errors-for-leak-kinds=definite,indirect",
                     "--error-exitcode=99", "--log-fd=2", "--child-silent-after-fork=yes", QUORB_PROGRAM},
                    EveryScreenKeys, true);
  auto line = [&](std::string_view label) {
    const std::size_t at = run.Output.find(label);
    if (at == std::string::npos) return std::string("(not reported)");
    return run.Output.substr(at, run.Output.find('\n', at) - at);
  };
  std::printf("leak check under valgrind, every screen redirected: exit status %d\n  %s\n  %s\n  %s\n  %s\n",
              WIFEXITED(run.Status) ? WEXITSTATUS(run.Status) : -1, line("definitely lost").c_str(),
              line("indirectly lost").c_str(), line("still reachable").c_str(), line("ERROR SUMMARY").c_str());
  if (run.Output.find("in use at exit: 0 bytes") != std::string::npos) std::printf("  nothing in use at exit\n");
}

}  // namespace

int main() {
  signal(SIGPIPE, SIG_IGN);
  PeakMemory();
  StartUp();
  Leaks();
  return 0;
}
