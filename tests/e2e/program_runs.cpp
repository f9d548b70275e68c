/*
 * Starts the built program under controlled conditions and reports what it wrote and how it ended.
 * A run either goes through plain pipes with no terminal, or through a pseudo-terminal whose
 * output feeds a libvterm emulator that the tests query by row, text and cursor. A terminal
 * session has two processes below the test: a relay, which leads the session and is waited for,
 * and the program or shell, which gets the signals. Everything runs on the caller's thread, so the
 * emulated screen advances only when a waiting or draining method reads the master side. A
 * ProcessEnd whose Ended is false means that no end was seen in time.
 */
#include "tests/e2e/program_runs.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <stdexcept>

// Exit status 3 gives Exited with ExitStatus 3; a death by SIGPIPE leaves Exited false and sets
// Signal to 13.
ProcessEnd EndFromStatus(int status) {
  ProcessEnd end;
  end.Ended = true;
  end.Exited = WIFEXITED(status);
  if (end.Exited) end.ExitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) end.Signal = WTERMSIG(status);
  return end;
}

namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative timeout as a wait without end. Less than a whole
// millisecond left counts as 0, which the callers treat as the deadline.
int MillisecondsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// A write to a pipe whose reader has ended must fail, not end the test.
void IgnoreBrokenPipes() {
  // The initialiser of a static local runs once, so later calls cost nothing; the setting holds
  // for the whole test process.
  static const bool ignored = [] {
    signal(SIGPIPE, SIG_IGN);
    return true;
  }();
  (void)ignored;
}

// A fixed base instead of the test's own environment, so that a run does not depend on the
// caller's locale or terminal type. Entries are applied in order and a later one replaces an
// earlier one of the same name.
std::vector<std::string> ProgramEnvironment(const EnvironmentEntries& entries) {
  std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "HOME=/tmp", "TERM=xterm-256color", "LANG=C.UTF-8"};
  for (const std::string& entry : entries) {
    // The name keeps its '=': "TERM=dumb" removes "TERM=xterm-256color" but would leave
    // "TERMINFO=..." alone. Each entry must therefore contain an '='.
    std::string name = entry.substr(0, entry.find('=') + 1);
    std::erase_if(environment, [&](const std::string& e) { return e.starts_with(name); });
    environment.push_back(entry);
  }
  return environment;
}

// The stand-in shell: waits for the program and ends as it ended, so that
// the test's wait sees the program's end and its CPU time.  Its own group
// stays in the session, so the program's group is not orphaned and a stop
// signal stops it as it would under a shell.
[[noreturn]] void RelayEnd(pid_t program) {
  // The relay must outlive the program to report its end, so the hangup and the usual ending
  // signals must not take it first.
  for (int s : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGTSTP}) signal(s, SIG_IGN);
  rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  // Drops the inherited copies of the terminal's two sides and of the pid pipe, which would
  // otherwise stay open as long as the relay lives.
  close_range(3, ~0U, 0);
  int status = 0;
  // Without WUNTRACED the wait returns for an end only, so a stopped program keeps the relay
  // waiting, and a status that is not an exit is a death by signal.
  while (waitpid(program, &status, 0) < 0 && errno == EINTR) {}
  if (WIFEXITED(status)) _exit(WEXITSTATUS(status));
  int ending = WTERMSIG(status);
  // The signal may be among those ignored above or blocked by an inherited mask; both are undone
  // so that it can end the relay too. The core limit of 0 keeps this second death from leaving a
  // core file.
  signal(ending, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigprocmask(SIG_SETMASK, &only, nullptr);
  kill(getpid(), ending);
  // Reached only if the signal did not end the relay: the shell's convention instead, 141 for
  // SIGPIPE (128 + 13).
  _exit(128 + ending);
}

// Waits for the child until the deadline, then kills it.
ProcessEnd WaitOrKill(pid_t child, Clock::time_point deadline) {
  int status = 0;
  for (;;) {
    // The child is looked at before the clock, so one that has ended is reported as ended even
    // when no time is left.
    pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) return EndFromStatus(status);
    if (done < 0 && errno != EINTR) return {};
    if (MillisecondsLeft(deadline) == 0) break;
    usleep(2000);
  }
  kill(child, SIGKILL);
  // SIGKILL cannot be caught, so this wait is short; it removes the zombie. The status is dropped,
  // and the caller sees a run that did not end by itself.
  waitpid(child, &status, 0);
  return {};
}

// Encodes one code point in one to four bytes: U+00E9 becomes C3 A9, and U+2554 becomes E2 95 94.
void AppendUtf8(std::string& text, std::uint32_t c) {
  if (c < 0x80) {
    text += static_cast<char>(c);
  } else if (c < 0x800) {
    text += static_cast<char>(0xC0 | (c >> 6));
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    text += static_cast<char>(0xE0 | (c >> 12));
    text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | (c >> 18));
    text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

// In the child: the signal state of a fresh process (the test ignores
// SIGPIPE, and an ignored signal stays ignored across exec), no core files,
// only the standard descriptors, then the program.  SIGHUP stays ignored when
// asked, as under nohup.
void ExecProgram(const EnvironmentEntries& entries, bool ignoreHangup, const Arguments& arguments) {
  for (int s : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGTTOU, SIGTTIN, SIGCHLD}) signal(s, SIG_DFL);
  if (ignoreHangup) signal(SIGHUP, SIG_IGN);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  // Also closes the originals of descriptors that the caller copied to 0, 1 and 2, and any pipe
  // ends of the test, which would hide an end of file from the program.
  close_range(3, ~0U, 0);
  // The pointers in envp lead into these strings, so the vector must stay alive and unchanged
  // until execve.
  std::vector<std::string> environment = ProgramEnvironment(entries);
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  char program[] = QUORB_PROGRAM;
  std::vector<char*> argv = {program};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  execve(program, argv.data(), envp.data());
  // Reached only when execve fails. _exit skips the exit handlers and stream buffers that the fork
  // copied from the test.
  _exit(127);
}

// Runs the command with the same fresh signal state, limits and descriptors as ExecProgram. The
// command finds the program's path in QUORBINETTE; that entry is added last, so it wins over one
// from the caller.
void ExecShellCommand(const EnvironmentEntries& entries, const std::string& command) {
  EnvironmentEntries withProgram = entries;
  withProgram.push_back(std::string("QUORBINETTE=") + QUORB_PROGRAM);
  for (int s : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGTTOU, SIGTTIN, SIGCHLD}) signal(s, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  close_range(3, ~0U, 0);
  std::vector<std::string> environment = ProgramEnvironment(withProgram);
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  // The tests' commands read PIPESTATUS, which is a bash array and not part of a plain POSIX
  // shell.
  char shell[] = "/bin/bash";
  char flag[] = "-c";
  std::vector<char*> argv = {shell, flag, const_cast<char*>(command.c_str()), nullptr};
  execve(shell, argv.data(), envp.data());
  _exit(127);
}

// One loop feeds the input and collects the output until the program closes its output or the time
// is up. The same deadline then covers the wait for its end, and a program still running at that
// point is killed.
RedirectedRun RunRedirected(std::string_view input, const EnvironmentEntries& environment, int timeoutMilliseconds) {
  IgnoreBrokenPipes();
  int toChild[2], fromChild[2];
  if (pipe(toChild) != 0 || pipe(fromChild) != 0) throw std::runtime_error("pipe");
  auto start = Clock::now();
  auto deadline = start + std::chrono::milliseconds(timeoutMilliseconds);
  pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork");
  if (child == 0) {
    setsid();  // no controlling terminal: the display is nothing
    dup2(toChild[0], 0);
    dup2(fromChild[1], 1);
    // Standard error is discarded, so Output holds standard output alone.
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    ExecProgram(environment);
  }
  // While the test kept its own copy of the output's write end, the read below would never meet
  // the end of file.
  close(toChild[0]);
  close(fromChild[1]);

  RedirectedRun run;
  std::size_t written = 0;
  int writer = toChild[1];
  // Nothing to write: closing at once gives the program an input that is at its end from the
  // start.
  if (input.empty()) {
    close(writer);
    writer = -1;
  }
  for (;;) {
    pollfd fds[2] = {{fromChild[0], POLLIN, 0}, {writer, POLLOUT, 0}};
    // Once the input is closed only the first entry is polled. At the deadline the timeout is 0,
    // so poll returns 0 unless something is ready.
    int ready = poll(fds, writer >= 0 ? 2 : 1, MillisecondsLeft(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    if (writer >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n = write(writer, input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      // An error here means that the program no longer reads, which SIGPIPE being ignored turns
      // into EPIPE. Only the writing stops; the output is still collected.
      if (n < 0 || written == input.size()) {
        close(writer);
        writer = -1;
      }
    }
    // A hangup is read as well: bytes still in the pipe come first, then a read of 0 ends the
    // loop.
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      char buffer[4096];
      ssize_t n = read(fromChild[0], buffer, sizeof buffer);
      if (n <= 0) break;
      run.Output.append(buffer, static_cast<std::size_t>(n));
    }
  }
  if (writer >= 0) close(writer);
  close(fromChild[0]);
  run.End = WaitOrKill(child, deadline);
  run.Seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return run;
}

// Looks at the signals pending for the main thread (SigPnd) and for the whole process (ShdPnd). A
// process whose status cannot be read has none pending.
bool SignalPending(pid_t pid, int signal) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (!line.starts_with("SigPnd:") && !line.starts_with("ShdPnd:")) continue;
    const unsigned long long mask = std::stoull(line.substr(line.find(':') + 1), nullptr, 16);
    // Signal n is bit n - 1 of the hexadecimal mask: SIGTERM, 15, is 0x4000.
    if ((mask >> (signal - 1)) & 1) return true;
  }
  return false;
}

// Delivery is inferred from the signal no longer being pending, so it must have been sent before
// the call. A process that is gone counts as delivered.
bool WaitUntilDelivered(pid_t pid, int signal, int timeoutMilliseconds) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  while (SignalPending(pid, signal)) {
    if (MillisecondsLeft(deadline) == 0) return false;
    usleep(1000);
  }
  return true;
}

// The whole text must match. '@' stands for two groups of four upper-case hexadecimal digits, as
// in "1A2B:0042"; every other character stands for itself.
bool MatchesWithLocations(std::string_view text, std::string_view pattern) {
  std::string expression;
  for (char c : pattern) {
    if (c == '@') {
      expression += "[0-9A-F]{4}:[0-9A-F]{4}";
    } else if (std::strchr("\\^$.|?*+()[]{}", c) != nullptr && c != '\0') {
      expression += '\\';
      expression += c;
    } else {
      expression += c;
    }
  }
  return std::regex_match(std::string(text), std::regex(expression));
}

// Turns the four flag words and every control character into text, so that two states compare with
// == and a failed check prints the difference. Line speeds are not included.
std::string SettingsText(const termios& settings) {
  char field[32];
  std::snprintf(field, sizeof field, "%x:%x:%x:%x", settings.c_iflag, settings.c_oflag, settings.c_cflag,
                settings.c_lflag);
  std::string text = field;
  for (cc_t c : settings.c_cc) {
    std::snprintf(field, sizeof field, ":%x", c);
    text += field;
  }
  return text;
}

// The text ends after the prompt with no line break, since the program waits for its input there.
std::string MenuOutput() {
  std::string text;
  for (const std::string& row : MenuRows) text += row + "\r\n";
  return text + "? ";
}

// ---------------------------------------------------------------------------
// The terminal session.

struct TerminalCallbacks {
  // Replies of the emulator (cursor position reports and the like) go back
  // to the program as terminal input.
  static void Output(const char* bytes, std::size_t length, void* user) {
    auto* session = static_cast<TerminalSession*>(user);
    // A silent session plays a terminal that answers no query.
    if (session->Silent) return;
    while (length > 0) {
      ssize_t n = write(session->Master, bytes, length);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      bytes += n;
      length -= static_cast<std::size_t>(n);
    }
  }

  // Called while bytes are fed to the emulator, so the three fields are current once
  // vterm_input_write returns. Returning 1 accepts the property.
  static int SetProperty(VTermProp property, VTermValue* value, void* user) {
    auto* session = static_cast<TerminalSession*>(user);
    if (property == VTERM_PROP_CURSORVISIBLE) session->Visible = value->boolean != 0;
    if (property == VTERM_PROP_CURSORSHAPE) session->Shape = value->number;
    if (property == VTERM_PROP_CURSORBLINK) session->Blink = value->boolean != 0;
    return 1;
  }

  // The initialisers are positional: the property callback is the fourth member of libvterm's
  // structure.
  static constexpr VTermScreenCallbacks Screen = {
      nullptr, nullptr, nullptr, &SetProperty, nullptr, nullptr, nullptr, nullptr,
  };
};

TerminalSession::TerminalSession() : TerminalSession(Options{}) {}

TerminalSession::TerminalSession(const Options& options)
    : Rows(options.Rows), Columns(options.Columns), Silent(options.AnswersNothing) {
  IgnoreBrokenPipes();
  winsize size{};
  size.ws_row = static_cast<unsigned short>(Rows);
  size.ws_col = static_cast<unsigned short>(Columns);
  // The test keeps the slave side open for the whole session. Settings can then be read after the
  // program has ended, and the master does not report a hangup when the program closes its side.
  if (openpty(&Master, &Slave, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty");
  termios settings{};
  tcgetattr(Slave, &settings);
  // Taken before the fork, so these are the terminal's own settings and flags, to compare with
  // what the program leaves behind.
  StartSettings = SettingsText(settings);
  StartFlags = fcntl(Slave, F_GETFL);
  // With no program yet, these bytes wait in the terminal's input queue until it reads them.
  if (!options.TypedAhead.empty()) Send(options.TypedAhead);

  Terminal = vterm_new(Rows, Columns);
  vterm_set_utf8(Terminal, 1);
  vterm_output_set_callback(Terminal, &TerminalCallbacks::Output, this);
  Cells = vterm_obtain_screen(Terminal);
  // Set before the reset, because the reset reports the initial cursor properties through these
  // callbacks.
  vterm_screen_set_callbacks(Cells, &TerminalCallbacks::Screen, this);
  vterm_screen_reset(Cells, 1);
  // A negative style keeps the emulator's default. The sequence goes to the emulator alone, so it
  // never appears in Raw, and its effect is in Shape and Blink before they are saved below.
  if (options.CursorStyle >= 0) {
    const std::string style = "\x1b[" + std::to_string(options.CursorStyle) + " q";
    vterm_input_write(Terminal, style.data(), style.size());
  }
  StartShape = Shape;
  StartBlink = Blink;

  // The program is a grandchild, so its pid has to be handed back: signals and /proc lookups need
  // it, while waitpid works only on Child.
  int pidPipe[2];
  if (pipe(pidPipe) != 0) throw std::runtime_error("pipe");
  Child = fork();
  if (Child < 0) throw std::runtime_error("fork");
  if (Child == 0) {
    // A session with the terminal as its controlling terminal, as a login
    // shell has; the program runs as the foreground job of that shell.
    setsid();
    ioctl(Slave, TIOCSCTTY, 0);
    pid_t program = fork();
    if (program == 0) {
      close(pidPipe[1]);
      // The program takes the foreground itself before exec, so it never runs a moment as a
      // background job, which a read from the terminal would stop.
      setpgid(0, 0);
      signal(SIGTTOU, SIG_IGN);  // a background job may not otherwise take the terminal
      tcsetpgrp(Slave, getpid());
      int input = Slave, output = Slave;
      if (options.InputFromNull) input = open("/dev/null", O_RDONLY);
      // A named file wins over InputFromNull. Standard error stays on the terminal whatever the
      // other two are.
      if (!options.InputFile.empty()) input = open(options.InputFile.c_str(), O_RDONLY);
      if (!options.OutputFile.empty()) output = open(options.OutputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(input, 0);
      dup2(output, 1);
      dup2(Slave, 2);
      // Neither call returns, so CommandLine is used only when there is no shell command.
      if (!options.ShellCommand.empty()) ExecShellCommand(options.Environment, options.ShellCommand);
      ExecProgram(options.Environment, false, options.CommandLine);
    }
    if (write(pidPipe[1], &program, sizeof program) != sizeof program) _exit(126);
    RelayEnd(program);
  }
  // With this copy closed, a child that dies before writing makes the read return 0 instead of
  // blocking.
  close(pidPipe[1]);
  if (read(pidPipe[0], &Program, sizeof Program) != sizeof Program) throw std::runtime_error("no program");
  close(pidPipe[0]);
}

// Kills only when no end was recorded, since a reaped pid may belong to another process by then.
// The program goes first because killing the relay would not end it; only the relay is the test's
// child to wait for.
TerminalSession::~TerminalSession() {
  if (!End.Ended && Child > 0) {
    if (Program > 0) kill(Program, SIGKILL);
    kill(Child, SIGKILL);
    int status = 0;
    waitpid(Child, &status, 0);
  }
  if (Terminal != nullptr) vterm_free(Terminal);
  if (Master >= 0) close(Master);
  if (Slave >= 0) close(Slave);
}

// A write may take only part of the bytes, so the rest is sent again from where it stopped.
void TerminalSession::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(Master, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("write to the terminal");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Reads at most one buffer and hands it to both Raw and the emulator, which may write replies to
// the master during the call. False means that nothing was read; with a timeout of 0, repeated
// calls drain what is waiting.
bool TerminalSession::Pump(int timeoutMilliseconds) {
  pollfd master{Master, POLLIN, 0};
  int ready = poll(&master, 1, timeoutMilliseconds);
  if (ready <= 0) return false;
  char buffer[4096];
  ssize_t n = read(Master, buffer, sizeof buffer);
  if (n <= 0) return false;
  Raw.append(buffer, static_cast<std::size_t>(n));
  vterm_input_write(Terminal, buffer, static_cast<std::size_t>(n));
  return true;
}

// The screen is checked before the clock, so even a timeout of 0 tests it once. The text must lie
// within one row, because Screen puts a line feed after each.
bool TerminalSession::WaitForText(std::string_view text, int timeoutMilliseconds) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  for (;;) {
    if (Screen().find(text) != std::string::npos) return true;
    if (MillisecondsLeft(deadline) == 0) return false;
    Pump(std::min(MillisecondsLeft(deadline), 50));
  }
}

// Compares the whole row, whose trailing blanks are cut: the prompt "? " is matched by "?".
bool TerminalSession::WaitForRow(int row, std::string_view text, int timeoutMilliseconds) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  for (;;) {
    if (Row(row) == text) return true;
    if (MillisecondsLeft(deadline) == 0) return false;
    Pump(std::min(MillisecondsLeft(deadline), 50));
  }
}

bool TerminalSession::WaitForCursor(CellPosition position, int timeoutMilliseconds) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  for (;;) {
    if (Cursor() == position) return true;
    if (MillisecondsLeft(deadline) == 0) return false;
    Pump(std::min(MillisecondsLeft(deadline), 50));
  }
}

bool TerminalSession::WaitForCursorShape(int shape, int timeoutMilliseconds) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  for (;;) {
    if (Shape == shape) return true;
    if (MillisecondsLeft(deadline) == 0) return false;
    Pump(std::min(MillisecondsLeft(deadline), 50));
  }
}

// Rows count from 1, as in the tests, and from 0 in libvterm.
std::string TerminalSession::Row(int row) const {
  std::string text;
  for (int column = 0; column < Columns; ++column) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(Cells, VTermPos{row - 1, column}, &cell);
    if (cell.chars[0] == static_cast<std::uint32_t>(-1)) continue;  // the right half of a wide glyph
    // A cell that was never written or was erased holds 0 and reads as a blank.
    if (cell.chars[0] == 0) {
      text += ' ';
      continue;
    }
    // A cell holds its base character followed by any combining ones.
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) AppendUtf8(text, cell.chars[i]);
  }
  // For a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text is
  // erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string TerminalSession::Screen() const {
  std::string text;
  for (int row = 1; row <= Rows; ++row) text += Row(row) + "\n";
  return text;
}

CellPosition TerminalSession::Cursor() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(Terminal), &position);
  return {position.row + 1, position.col + 1};
}

int TerminalSession::LastCursorStyle() const {
  // DECSCUSR: CSI Ps SP q.
  static const std::regex request("\x1b\\[([0-9]*) q");
  // -1 means that no style was ever requested. "\x1b[5 q" gives 5, and a request without a number
  // gives 0, its default.
  int last = -1;
  for (auto match = std::sregex_iterator(Raw.begin(), Raw.end(), request); match != std::sregex_iterator(); ++match) {
    last = (*match)[1].length() == 0 ? 0 : std::stoi((*match)[1].str());
  }
  return last;
}

// What shows after this call was drawn after it. The program is not told, and Raw keeps its
// earlier bytes.
void TerminalSession::ForgetScreen() {
  // ED 2 (erase the whole display) and CUP to the home position, fed to the
  // emulator only.
  static constexpr std::string_view Erase = "\x1b[2J\x1b[H";
  vterm_input_write(Terminal, Erase.data(), Erase.size());
}

void TerminalSession::Resize(int rows, int columns) {
  Rows = rows;
  Columns = columns;
  vterm_set_size(Terminal, rows, columns);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  // A changed size makes the kernel send SIGWINCH to the terminal's foreground group, where the
  // constructor put the program.
  ioctl(Master, TIOCSWINSZ, &size);
}

// Goes to the program, not to the relay; with a shell command it reaches the shell's process
// alone.
void TerminalSession::Signal(int signal) { kill(Program, signal); }

// Output written just before the end may still wait in the terminal, so it is drained before
// anyone looks at the screen.
void TerminalSession::Reap(int status) {
  End = EndFromStatus(status);
  while (Pump(0)) {}
}

bool TerminalSession::Running() {
  if (End.Ended) return false;
  while (Pump(0)) {}
  int status = 0;
  if (waitpid(Child, &status, WNOHANG) == Child) {
    Reap(status);
    return false;
  }
  return true;
}

// Keeps reading while it waits, since a program blocked on a full terminal could not end. At the
// deadline the program is left running, so a later call can wait again; once the end is known it
// is returned at once.
ProcessEnd TerminalSession::WaitForExit(int timeoutMilliseconds) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  while (!End.Ended) {
    int status = 0;
    if (waitpid(Child, &status, WNOHANG) == Child) {
      Reap(status);
      break;
    }
    if (MillisecondsLeft(deadline) == 0) return {};
    Pump(std::min(MillisecondsLeft(deadline), 10));
  }
  return End;
}

// Leaves the program's output in the terminal, so that a test can see how it ends when nobody
// reads. ReadRest fetches that output afterwards.
ProcessEnd TerminalSession::WaitForExitWithoutReading(int timeoutMilliseconds) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  while (!End.Ended) {
    int status = 0;
    if (waitpid(Child, &status, WNOHANG) == Child) {
      End = EndFromStatus(status);
      break;
    }
    if (MillisecondsLeft(deadline) == 0) return {};
    usleep(2000);
  }
  return End;
}

void TerminalSession::ReadRest() {
  while (Pump(0)) {}
}

// Takes the waiting bytes out of the queue, so a second call finds only newer ones.
std::string TerminalSession::UnreadInput() {
  // Without the terminal's own line editing every waiting byte can be read.
  termios settings{};
  tcgetattr(Slave, &settings);
  termios raw = settings;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  // With both at 0 a read returns 0 at once when nothing waits, which ends the loop below.
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  // TCSANOW leaves the queued input in place; TCSAFLUSH would discard the very bytes to be read.
  tcsetattr(Slave, TCSANOW, &raw);
  std::string unread;
  char bytes[256];
  for (ssize_t got; (got = read(Slave, bytes, sizeof bytes)) > 0;) unread.append(bytes, static_cast<std::size_t>(got));
  tcsetattr(Slave, TCSANOW, &settings);
  return unread;
}

// The file starts with the number of the call the program is blocked in. A running process shows a
// word there instead, so the scan fails and gives -1, as an unreadable file does.
long TerminalSession::SystemCall() const {
  const std::string path = "/proc/" + std::to_string(Program) + "/syscall";
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return -1;
  long number = -1;
  if (std::fscanf(file, "%ld", &number) != 1) number = -1;
  std::fclose(file);
  return number;
}

// Sends one key per round, then allows 100 ms for the end, until the program is gone. The timeout
// applies to the pause appearing and then afresh to the end, so 5000 can take about 10 seconds.
ProcessEnd TerminalSession::AnswerExitPause(int timeoutMilliseconds) {
  if (!WaitForText(HitAnyKeyRow, timeoutMilliseconds)) return {};
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  while (Running()) {
    if (MillisecondsLeft(deadline) == 0) return {};
    Send("k");
    WaitForExit(100);
  }
  return End;
}

std::string TerminalSession::Settings() const {
  termios settings{};
  tcgetattr(Slave, &settings);
  return SettingsText(settings);
}

// These flags belong to the open terminal that the program shares through fork and dup2, so an
// O_NONBLOCK it leaves set on its standard input shows here.
int TerminalSession::FileStatusFlags() const { return fcntl(Slave, F_GETFL); }
