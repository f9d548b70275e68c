/*
 * Runs the program as a child process, over plain streams or on a pseudo-terminal, and gathers its
 * output, its end and the resources it used. RunWithStreams does a whole run in one call: it
 * writes the input, reads until the output stops, then reaps the child. HangupSession keeps the
 * child and its terminal between calls; its waits pump arriving bytes into buffers until a text
 * appears, the child ends or the deadline passes. Deadlines are points on a steady clock, so the
 * steps of one call share a single time budget.
 */
#include "tests/e2e/environment_runs.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Stops at 0 once the deadline has passed, because poll takes a negative timeout as waiting
// forever.
int MillisecondsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

ResourceUse UseOf(const rusage& usage) {
  ResourceUse use;
  // User and system time together: 1 s + 700000 us and 0 s + 600000 us give 1 + 1.3 = 2.3.
  use.CpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  use.PeakKilobytes = usage.ru_maxrss;
  return use;
}

// Waits for the child until the deadline (then kills it), with its resources.
ProcessEnd WaitWithUse(pid_t child, Clock::time_point deadline, ResourceUse& use) {
  for (;;) {
    int status = 0;
    rusage usage{};
    const pid_t done = wait4(child, &status, WNOHANG, &usage);
    if (done == child) {
      use = UseOf(usage);
      return EndFromStatus(status);
    }
    // With WNOHANG a result of 0 means the child still runs, so only a real error leaves here.
    if (done < 0 && errno != EINTR) return {};
    // Tested after wait4, so a child that has already ended is still reaped with its status when
    // reading used up the time.
    if (MillisecondsLeft(deadline) == 0) break;
    usleep(1000);
  }
  // The blocking wait after the kill reaps the child; the caller gets an empty ProcessEnd and an
  // unchanged `use`.
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  return {};
}

// A write may take only part of the bytes, so the rest is offered again; on an error other than an
// interruption the remainder is dropped silently.
void WriteAllOrStop(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(descriptor, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Reads what is there within the timeout; false at the end of the stream or
// when nothing came.
bool ReadInto(int descriptor, std::string& into, int timeoutMilliseconds) {
  if (descriptor < 0) return false;
  pollfd ready{descriptor, POLLIN, 0};
  if (poll(&ready, 1, timeoutMilliseconds) <= 0) return false;
  char buffer[4096];
  const ssize_t n = read(descriptor, buffer, sizeof buffer);
  if (n <= 0) return false;
  into.append(buffer, static_cast<std::size_t>(n));
  return true;
}

}  // namespace

StreamRun RunWithStreams(std::string_view input, OutputPlace output, InputPlace inputPlace,
                         const EnvironmentEntries& environment, int timeoutMilliseconds) {
  signal(SIGPIPE, SIG_IGN);  // the test's own writes to a pipe whose reader ended fail instead
  int toChild[2] = {-1, -1}, fromChild[2] = {-1, -1};
  if (pipe(toChild) != 0 || pipe(fromChild) != 0) throw std::runtime_error("pipe");
  // Closed before the fork, so the child inherits no read end that would keep its output pipe
  // alive. The -1 makes ReadInto return at once.
  if (output == OutputPlace::ClosedPipe) {
    close(fromChild[0]);
    fromChild[0] = -1;
  }
  const auto start = Clock::now();
  const auto deadline = start + std::chrono::milliseconds(timeoutMilliseconds);
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork");
  if (child == 0) {
    setsid();
    if (inputPlace == InputPlace::Script) {
      dup2(toChild[0], 0);
    } else {
      close(0);
    }
    switch (output) {
      case OutputPlace::Pipe:
      case OutputPlace::ClosedPipe: dup2(fromChild[1], 1); break;
      case OutputPlace::FullDisk: dup2(open("/dev/full", O_WRONLY), 1); break;
      case OutputPlace::Closed: close(1); break;
    }
    dup2(open("/dev/null", O_WRONLY), 2);
    ExecProgram(environment);
  }
  close(toChild[0]);
  // While the parent held this write end, reading would never reach the end of the stream.
  close(fromChild[1]);
  // The input fits the pipe's buffer, so it is written whole before the
  // program reads any of it.
  WriteAllOrStop(toChild[1], input);
  // The program cannot meet the end of its input while this end is open.
  close(toChild[1]);

  StreamRun run;
  while (ReadInto(fromChild[0], run.Output, MillisecondsLeft(deadline))) {}
  if (fromChild[0] >= 0) close(fromChild[0]);
  run.End = WaitWithUse(child, deadline, run.Use);
  run.Seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return run;
}

HangupSession::HangupSession(const Options& options) {
  signal(SIGPIPE, SIG_IGN);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(options.Rows);
  size.ws_col = static_cast<unsigned short>(options.Columns);
  int slave = -1;
  // The size is set before the fork, so the program finds it in place from its first query.
  if (openpty(&Master, &slave, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty");
  int piped[2] = {-1, -1};
  if (options.OutputToPipe && pipe(piped) != 0) throw std::runtime_error("pipe");
  Program = fork();
  if (Program < 0) throw std::runtime_error("fork");
  if (Program == 0) {
    // The leader of a new session with the terminal as its controlling
    // terminal, so it is also the terminal's foreground process group.
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(options.OutputToPipe ? piped[1] : slave, 1);
    dup2(slave, 2);
    ExecProgram(options.Environment, options.IgnoreHangupSignal);
  }
  close(slave);
  if (options.OutputToPipe) {
    close(piped[1]);
    PipeRead = piped[0];
  }
}

// Kills only a child whose end was not recorded: once reaped, its process number may belong to
// another process.
HangupSession::~HangupSession() {
  if (!End.Ended && Program > 0) {
    kill(Program, SIGKILL);
    int status = 0;
    waitpid(Program, &status, 0);
  }
  if (Master >= 0) close(Master);
  if (PipeRead >= 0) close(PipeRead);
}

void HangupSession::Send(std::string_view bytes) { WriteAllOrStop(Master, bytes); }

bool HangupSession::Pump(int timeoutMilliseconds) {
  // poll skips negative descriptors, so a missing pipe or a hung-up terminal needs no case of its
  // own.
  pollfd fds[2] = {{Master, POLLIN, 0}, {PipeRead, POLLIN, 0}};
  if (poll(fds, 2, timeoutMilliseconds) <= 0) return false;
  bool came = false;
  if (fds[0].revents & POLLIN) came = ReadInto(Master, Terminal, 0) || came;
  // POLLHUP without data must be read too: that read finds the end of the pipe, which would
  // otherwise wake every later poll.
  if (fds[1].revents & (POLLIN | POLLHUP)) {
    const bool read = ReadInto(PipeRead, Piped, 0);
    if (!read) {
      close(PipeRead);  // the program's end of the pipe is closed
      PipeRead = -1;
    }
    came = read || came;
  }
  return came;
}

// Searches all the terminal output gathered so far, so a text that came before the latest Send
// matches at once.
bool HangupSession::WaitForTerminal(std::string_view text, int timeoutMilliseconds) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  while (Terminal.find(text) == std::string::npos) {
    if (MillisecondsLeft(deadline) == 0) return false;
    Pump(std::min(MillisecondsLeft(deadline), 20));
  }
  return true;
}

bool HangupSession::WaitForPipe(std::string_view text, int timeoutMilliseconds) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  while (Piped.find(text) == std::string::npos) {
    if (MillisecondsLeft(deadline) == 0) return false;
    Pump(std::min(MillisecondsLeft(deadline), 20));
  }
  return true;
}

// Closing the master side is what hangs up the terminal. The -1 keeps Pump and the destructor off
// the closed descriptor.
void HangupSession::HangUp() {
  close(Master);
  Master = -1;
}

ProcessEnd HangupSession::WaitForExit(int timeoutMilliseconds) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  while (!End.Ended) {
    int status = 0;
    rusage usage{};
    if (wait4(Program, &status, WNOHANG, &usage) == Program) {
      End = EndFromStatus(status);
      Used = UseOf(usage);
      // Collects what the program wrote just before it ended.
      while (Pump(0)) {}
      break;
    }
    // The program is left running here, so a later call can wait again.
    if (MillisecondsLeft(deadline) == 0) return {};
    // Pumping while waiting keeps the program from blocking on a full terminal or pipe. A hung-up
    // terminal makes poll return at once with nothing to read, so the sleep stops the loop from
    // spinning.
    if (!Pump(std::min(MillisecondsLeft(deadline), 5))) usleep(1000);
  }
  return End;
}
