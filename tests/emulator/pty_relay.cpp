// Runs a program on a pseudo-terminal of its own inside a real terminal
// emulator and relays every byte both ways, so that the program sees exactly
// what the emulator sends (key presses, answers to queries) while a copy of
// everything the program writes goes to a log file.  Around the run it asks
// the emulator for its cursor style, and it compares the inner terminal's
// settings before and after the run.  Written for the emulator tests:
//
//   pty_relay LOG REPORT [--size COLUMNSxROWS] [--after MILLISECONDS] PROGRAM [ARGUMENT...]
//
// --size gives the inner terminal a size of its own, whatever the emulator's
// window has.
//
// REPORT gets, once the program has ended, lines of "name value":
//   status N            the exit status, or 128 + the signal
//   settings same|changed
//   style-before N      the emulator's answer to DECRQSS for DECSCUSR, -1: none
//   style-after N
//   typed-after HEX     with --after: what was typed and left unread by the
//                       program, up to that long after its end (what the
//                       shell would read next), in hexadecimal; "-" if none
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

long long Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void WriteAll(int descriptor, const char* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t written = write(descriptor, bytes, count);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
}

// The emulator's cursor style: DECRQSS, then DA1 as the sentinel that every
// terminal answers; -1 when no style came.
int AskCursorStyle(int terminal) {
  static constexpr char Query[] = "\x1bP$q q\x1b\\\x1b[c";
  WriteAll(terminal, Query, sizeof Query - 1);
  std::string answer;
  const long long deadline = Now() + 3000;
  while (Now() < deadline) {
    pollfd ready = {terminal, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(deadline - Now())) <= 0) continue;
    char bytes[256];
    const ssize_t got = read(terminal, bytes, sizeof bytes);
    if (got <= 0) break;
    answer.append(bytes, static_cast<std::size_t>(got));
    const std::size_t attributes = answer.find("\x1b[?");
    if (attributes != std::string::npos && answer.find('c', attributes) != std::string::npos) break;
  }
  const std::size_t status = answer.find("\x1bP1$r");
  if (status == std::string::npos) return -1;
  return std::atoi(answer.c_str() + status + 5);
}

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

int ResizePipe[2] = {-1, -1};

void NoteResize(int) {
  const char byte = 0;
  [[maybe_unused]] const ssize_t ignored = write(ResizePipe[1], &byte, 1);
}

// Every byte waiting in the terminal's input, read without its line editing.
std::string UnreadInput(int terminal) {
  termios settings{};
  tcgetattr(terminal, &settings);
  termios raw = settings;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  tcsetattr(terminal, TCSANOW, &raw);
  std::string unread;
  char bytes[256];
  for (ssize_t got; (got = read(terminal, bytes, sizeof bytes)) > 0;)
    unread.append(bytes, static_cast<std::size_t>(got));
  tcsetattr(terminal, TCSANOW, &settings);
  return unread;
}

std::string Hexadecimal(const std::string& bytes) {
  if (bytes.empty()) return "-";
  std::string text;
  for (unsigned char byte : bytes) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02x", byte);
    text += digits;
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  int first = 3;  // the program's name
  long after = -1;
  int columns = 0, rows = 0;
  if (argc > first + 1 && std::strcmp(argv[first], "--size") == 0) {
    if (std::sscanf(argv[first + 1], "%dx%d", &columns, &rows) != 2) return 2;
    first += 2;
  }
  if (argc > first + 1 && std::strcmp(argv[first], "--after") == 0) {
    after = std::atol(argv[first + 1]);
    first += 2;
  }
  if (argc <= first) {
    std::fprintf(stderr,
                 "usage: pty_relay LOG REPORT [--size COLUMNSxROWS] [--after MILLISECONDS] PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  const int outer = STDIN_FILENO;
  termios found{};
  if (tcgetattr(outer, &found) != 0) return 3;
  termios raw = found;
  cfmakeraw(&raw);
  tcsetattr(outer, TCSANOW, &raw);
  const int styleBefore = AskCursorStyle(outer);

  winsize size{};
  ioctl(outer, TIOCGWINSZ, &size);
  const bool ownSize = columns > 0 && rows > 0;
  if (ownSize) {
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
  }
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, &found, &size) != 0) return 4;
  termios before{};
  tcgetattr(slave, &before);

  const pid_t program = fork();
  if (program == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    close_range(3, ~0U, 0);
    execv(argv[first], argv + first);
    _exit(127);
  }
  if (pipe2(ResizePipe, O_CLOEXEC | O_NONBLOCK) == 0) signal(SIGWINCH, NoteResize);
  std::FILE* log = std::fopen(argv[1], "wb");

  int status = 0;
  bool ended = false;
  for (;;) {
    pollfd fds[3] = {{outer, POLLIN, 0}, {master, POLLIN, 0}, {ResizePipe[0], POLLIN, 0}};
    const int ready = poll(fds, 3, ended ? 0 : 100);
    if (ready < 0 && errno == EINTR) continue;
    char bytes[4096];
    if (fds[0].revents & POLLIN) {
      const ssize_t got = read(outer, bytes, sizeof bytes);
      if (got > 0) WriteAll(master, bytes, static_cast<std::size_t>(got));
    }
    if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t got = read(master, bytes, sizeof bytes);
      if (got > 0) {
        WriteAll(STDOUT_FILENO, bytes, static_cast<std::size_t>(got));
        if (log) {
          std::fwrite(bytes, 1, static_cast<std::size_t>(got), log);
          std::fflush(log);
        }
        continue;
      }
      if (ended) break;  // everything the program wrote has been relayed
    }
    if (fds[2].revents & POLLIN) {
      while (read(ResizePipe[0], bytes, sizeof bytes) > 0) {}
      if (!ownSize) {
        ioctl(outer, TIOCGWINSZ, &size);
        ioctl(master, TIOCSWINSZ, &size);
      }
    }
    if (!ended && waitpid(program, &status, WNOHANG) == program)
      ended = true;
    else if (ended && ready == 0)
      break;
  }
  termios settingsAfter{};
  tcgetattr(slave, &settingsAfter);
  // What is typed next goes on to the inner terminal, as to the shell after
  // the program, for the time asked.
  std::string typedAfter;
  if (after >= 0) {
    for (const long long until = Now() + after;;) {
      const long long left = until - Now();
      if (left <= 0) break;
      pollfd ready = {outer, POLLIN, 0};
      if (poll(&ready, 1, static_cast<int>(left)) <= 0) continue;
      char bytes[4096];
      const ssize_t got = read(outer, bytes, sizeof bytes);
      if (got > 0) WriteAll(master, bytes, static_cast<std::size_t>(got));
    }
    typedAfter = UnreadInput(slave);
  }
  const int styleAfter = AskCursorStyle(outer);
  tcsetattr(outer, TCSANOW, &found);
  if (log) std::fclose(log);

  // Written in full under another name, then renamed: the test sees all or nothing.
  const std::string partial = std::string(argv[2]) + ".partial";
  if (std::FILE* report = std::fopen(partial.c_str(), "w")) {
    std::fprintf(report, "status %d\nsettings %s\nstyle-before %d\nstyle-after %d\n",
                 WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
                 SameSettings(before, settingsAfter) ? "same" : "changed", styleBefore, styleAfter);
    if (after >= 0) std::fprintf(report, "typed-after %s\n", Hexadecimal(typedAfter).c_str());
    std::fclose(report);
    std::rename(partial.c_str(), argv[2]);
  }
  return 0;
}
