#include "platform/terminal_platform.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <iterator>

#include "platform/terminal_description.h"
#include "platform/terminal_keyboard.h"
#include "platform/terminal_screen.h"

namespace {

// ---------------------------------------------------------------------------
// What the signal handlers share with the program.  The handlers only count
// and wake the keyboard's wait, except for the emergency restore, which reads
// the descriptors and settings below: they are set before any handler is
// installed and never change afterwards.

std::atomic<int> PendingInterrupts{0};
std::atomic<int> PendingStops{0};
std::atomic<int> PendingContinues{0};
std::atomic<int> PendingResizes{0};
// True while the terminal is not as the program found it.  Whoever takes it
// from true to false puts the terminal back, so that happens once.
std::atomic<bool> NeedsRestore{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

int WakeRead = -1;
int WakeWrite = -1;
int EmergencyDisplay = -1;  // the display's descriptor, -1 when nothing may be sent to it
const char* EmergencyBytes = nullptr;
std::size_t EmergencyLength = 0;
int SettingsDescriptor = -1;  // the keyboard's terminal, -1 when its settings were not changed
termios SavedSettings{};

// Every byte, or as many as the descriptor takes: interrupted and short writes
// go on; a full disk, a closed pipe or a vanished terminal end the attempt.
// Async-signal-safe.
void WriteAll(int descriptor, const char* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t written = write(descriptor, bytes, count);
    if (written > 0) {
      bytes += written;
      count -= static_cast<std::size_t>(written);
    } else if (written < 0 && errno == EAGAIN) {
      pollfd ready = {descriptor, POLLOUT, 0};
      poll(&ready, 1, -1);
    } else if (written == 0 || errno != EINTR) {
      return;
    }
  }
}

void EmergencyRestore() {
  if (!NeedsRestore.exchange(false)) return;
  if (EmergencyDisplay >= 0) WriteAll(EmergencyDisplay, EmergencyBytes, EmergencyLength);
  if (SettingsDescriptor >= 0) tcsetattr(SettingsDescriptor, TCSANOW, &SavedSettings);
}

void NoteSignal(int number) {
  const int savedErrno = errno;
  switch (number) {
    case SIGINT: ++PendingInterrupts; break;
    case SIGTSTP: ++PendingStops; break;
    case SIGCONT: ++PendingContinues; break;
    case SIGWINCH: ++PendingResizes; break;
    default: break;
  }
  if (WakeWrite >= 0) {
    const char byte = 0;
    [[maybe_unused]] const ssize_t ignored = write(WakeWrite, &byte, 1);  // a full pipe wakes the wait already
  }
  errno = savedErrno;
}

// SIGTERM, SIGHUP, SIGQUIT: the terminal back, then the same signal again
// with its default action (SA_RESETHAND put it back, SA_NODEFER lets it act
// at once), so that the parent sees what really ended the program.
void EndBySignal(int number) {
  EmergencyRestore();
  raise(number);
}

// A fault of the program itself (an abort, a bad memory access, an illegal
// instruction, an integer division trap).  The action that was in place
// before, the default or a checking tool's own report, is put back once the
// terminal is.  A fault the processor raised then simply happens again when
// the handler returns, now with that action and with its own address; one
// that was sent (kill, abort) is sent again.
constexpr int FaultSignals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};
struct sigaction FaultActionsBefore[std::size(FaultSignals)] = {};

void EndByFault(int number, siginfo_t* info, void*) {
  EmergencyRestore();
  for (std::size_t i = 0; i < std::size(FaultSignals); ++i) {
    if (FaultSignals[i] == number) sigaction(number, &FaultActionsBefore[i], nullptr);
  }
  if (info == nullptr || info->si_code <= 0) raise(number);
}

// The fault handlers run on a stack of their own, so that a fault of a
// stack that has run out can still restore the terminal.  A stack someone
// else set up already is kept.
alignas(16) char FaultStack[64 * 1024];

void InstallFaultHandlers() {
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) != 0) {
    stack_t own{};
    own.ss_sp = FaultStack;
    own.ss_size = sizeof FaultStack;
    sigaltstack(&own, nullptr);
  }
  for (std::size_t i = 0; i < std::size(FaultSignals); ++i) {
    struct sigaction action {};
    action.sa_sigaction = EndByFault;
    action.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(FaultSignals[i], &action, &FaultActionsBefore[i]);
  }
}

void Install(int number, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  sigaction(number, &action, nullptr);
}

// A signal the parent told us to ignore (nohup, a background job of a
// script) stays ignored.
void InstallUnlessIgnored(int number, void (*handler)(int), int flags) {
  struct sigaction old {};
  if (sigaction(number, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) return;
  Install(number, handler, flags);
}

void InstallSignalHandlers() {
  InstallUnlessIgnored(SIGTERM, EndBySignal, SA_RESETHAND | SA_NODEFER);
  InstallUnlessIgnored(SIGHUP, EndBySignal, SA_RESETHAND | SA_NODEFER);
  InstallUnlessIgnored(SIGQUIT, EndBySignal, SA_RESETHAND | SA_NODEFER);
  // There is no Ctrl-Break key on a terminal: an interrupt signal stands for it.
  InstallUnlessIgnored(SIGINT, NoteSignal, SA_RESTART);
  Install(SIGTSTP, NoteSignal, SA_RESTART);
  Install(SIGCONT, NoteSignal, SA_RESTART);
  Install(SIGWINCH, NoteSignal, SA_RESTART);
  Install(SIGPIPE, SIG_IGN, 0);
  InstallFaultHandlers();
}

// Blocks the ending signals while the normal path restores the terminal, so
// that none of them can cut it in half.
class EndingSignalsBlocked {
 public:
  EndingSignalsBlocked() {
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGHUP);
    sigaddset(&ending, SIGQUIT);
    sigprocmask(SIG_BLOCK, &ending, &Previous);
  }
  ~EndingSignalsBlocked() { sigprocmask(SIG_SETMASK, &Previous, nullptr); }
  EndingSignalsBlocked(const EndingSignalsBlocked&) = delete;
  EndingSignalsBlocked& operator=(const EndingSignalsBlocked&) = delete;

 private:
  sigset_t Previous;
};

// ---------------------------------------------------------------------------
// Raw mode.

termios RawSettings(termios settings) {
  // Input: a break or a parity error is no signal and no marker, bytes keep
  // their eighth bit, CR arrives as 13 (Enter) and not as 10 (Ctrl-J), and
  // there is no XON/XOFF flow control, so Ctrl-S and Ctrl-Q are typed keys.
  settings.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  // Output: no post-processing; the renderer places the cursor itself and
  // sends CR LF where it means it.
  settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  // Local: no echo and no line buffering (each byte as it is typed), and
  // Ctrl-C, Ctrl-Z, Ctrl-\ and Ctrl-V are bytes, not signals or quoting.
  settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  // Control: 8-bit characters, no parity.
  settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  settings.c_cflag |= CS8;
  // A read returns as soon as one byte is there; the keyboard polls before
  // it reads, so a read never waits.
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  return settings;
}

// ---------------------------------------------------------------------------
// The pieces of the platform.

class DescriptorSink final : public ByteSink {
 public:
  explicit DescriptorSink(int descriptor) : Descriptor(descriptor) {}
  void Send(const char* bytes, std::size_t count) override { WriteAll(Descriptor, bytes, count); }

 private:
  int Descriptor;
};

class Session;

// The terminal's screen, noticing a stop, a continue or a resize before it
// draws.
class SessionScreen final : public TerminalScreen {
 public:
  SessionScreen(int width, int height, TerminalKind kind, ByteSink& sink, Session& owner)
      : TerminalScreen(width, height, kind, sink), Owner(owner) {}
  void Flush() override;

 private:
  Session& Owner;
};

// A display for a process without a terminal: the right size, showing nothing.
class NullDisplay final : public TextDisplay {
 public:
  int Width() const override { return 80; }
  int Height() const override { return 25; }
  int StartRow() const override { return 1; }
  int StartColumn() const override { return 1; }
  void PutCells(int, int, const std::uint8_t*, int) override {}
  void ScrollUp(int, int) override {}
  void ClearRows(int, int) override {}
  void PlaceCursor(int, int) override {}
  void ShowCursor(CursorShape) override {}
  void HideCursor() override {}
  void RestoreCursor() override {}
  void Bell() override {}
  void Flush() override {}
};

// Standard input when it is not the terminal.  An interrupt signal that comes
// while it is waited on is reported as StreamInterrupted, the Ctrl-Break of
// redirected input, so that a line input waiting on a pipe that never ends
// can still be broken off.  Bytes read before the signal come first.
class StandardInputStream final : public ByteInput {
 public:
  explicit StandardInputStream(KeyboardEvents& events) : Events(events) {}

  int ReadByte() override {
    if (Next == Count) {
      if (InterruptArrived()) return StreamInterrupted;
      if (!Refill()) return EndOfStream;
    }
    return Buffer[Next++];
  }

 private:
  // Waits in poll() until standard input or the signal wake-up has something;
  // true when that was an interrupt.
  bool InterruptArrived() {
    for (;;) {
      pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {Events.WakeDescriptor(), POLLIN, 0}};
      const int ready = poll(fds, 2, -1);
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0) return false;  // the read below finds out what is wrong
      if ((fds[1].revents & POLLIN) != 0 && Events.Service() > 0) return true;
      if (fds[0].revents != 0) return false;
    }
  }

  bool Refill() {
    for (;;) {
      const ssize_t got = read(STDIN_FILENO, Buffer, sizeof Buffer);
      if (got > 0) {
        Next = 0;
        Count = static_cast<std::size_t>(got);
        return true;
      }
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && errno == EAGAIN) {
        // Someone left the descriptor non-blocking: wait for it instead.
        pollfd ready = {STDIN_FILENO, POLLIN, 0};
        poll(&ready, 1, -1);
        continue;
      }
      return false;
    }
  }

  KeyboardEvents& Events;
  std::uint8_t Buffer[4096] = {};
  std::size_t Next = 0, Count = 0;
};

class StandardOutputStream final : public ByteOutput {
 public:
  void WriteBytes(const std::uint8_t* bytes, std::size_t count) override {
    WriteAll(STDOUT_FILENO, reinterpret_cast<const char*>(bytes), count);
  }
};

class TerminalProcess final : public Process {
 public:
  explicit TerminalProcess(Session& owner) : Owner(owner) {}
  const char* Environment(const char* name) override { return std::getenv(name); }
  void Pause(int milliseconds) override {
    timespec rest = {milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
    }
  }
  [[noreturn]] void End(int status) override;

 private:
  Session& Owner;
};

// The terminal, its keyboard and its screen for the whole run.
class Session final : public KeyboardEvents {
 public:
  Session(int keyDescriptor, int displayDescriptor, TerminalKind kind, bool settingsSaved)
      : Sink(displayDescriptor), Keys(keyDescriptor, this), StandardInput(*this), ThisProcess(*this), KeyDescriptor(keyDescriptor),
        SettingsSaved(settingsSaved) {
    if (displayDescriptor >= 0) {
      int width = 80, height = 25;
      winsize size{};
      if (ioctl(displayDescriptor, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        // Bounded so that the cell model stays a sane size; two rows at least,
        // since the text area is all rows but the last.
        width = std::min<int>(size.ws_col, 1000);
        height = std::clamp<int>(size.ws_row, 2, 1000);
      }
      Screen = new SessionScreen(width, height, kind, Sink, *this);
    }
  }

  TextDisplay* Display() { return Screen ? static_cast<TextDisplay*>(Screen) : &Nothing; }
  Keyboard* KeyQueue() { return &Keys; }
  ByteInput* Input() { return &StandardInput; }
  ByteOutput* Output() { return &StandardOutput; }
  Process* ProcessOf() { return &ThisProcess; }

  int WakeDescriptor() const override { return WakeRead; }

  int Service() override {
    char drained[64];
    while (read(WakeRead, drained, sizeof drained) > 0) {
    }
    ServiceScreen(true);
    return PendingInterrupts.exchange(0);
  }

  bool ScreenEventsPending() const {
    return PendingStops.load() > 0 || PendingContinues.load() > 0 || PendingResizes.load() > 0;
  }

  // A stop: the terminal back to the shell, then stopped for real.  After it,
  // or after any continue (the shell may have changed the settings while we
  // were stopped) and after a resize, the whole screen is drawn again from
  // the cell model; its size stays as it was at start.
  void ServiceScreen(bool drawNow) {
    bool redraw = false;
    if (PendingStops.exchange(0) > 0) {
      Suspend();
      redraw = true;
    }
    if (PendingContinues.exchange(0) > 0) {
      EnterRawMode();
      redraw = true;
    }
    if (PendingResizes.exchange(0) > 0) redraw = true;
    if (redraw && Screen) {
      Screen->RequestRedraw();
      if (drawNow) Screen->TerminalScreen::Flush();
    }
  }

  void EnterRawMode() {
    if (SettingsSaved) {
      const termios raw = RawSettings(SavedSettings);
      tcsetattr(KeyDescriptor, TCSANOW, &raw);
    }
    NeedsRestore = SettingsSaved || Screen != nullptr;
  }

  // The normal way back: the cursor visible in its default shape, then the
  // saved settings.  Does nothing the second time.
  void Restore() {
    EndingSignalsBlocked blocked;
    if (!NeedsRestore.exchange(false)) return;
    if (Screen) Screen->Leave();
    if (SettingsSaved) tcsetattr(KeyDescriptor, TCSANOW, &SavedSettings);
  }

  [[noreturn]] void End(int status) {
    if (Screen) Screen->Flush();
    Restore();
    std::exit(status);
  }

 private:
  void Suspend() {
    Restore();
    Install(SIGTSTP, SIG_DFL, 0);
    raise(SIGTSTP);  // the process stops here until it is continued
    Install(SIGTSTP, NoteSignal, SA_RESTART);
    EnterRawMode();
  }

  DescriptorSink Sink;
  SessionScreen* Screen = nullptr;
  NullDisplay Nothing;
  TerminalKeyboard Keys;
  StandardInputStream StandardInput;
  StandardOutputStream StandardOutput;
  TerminalProcess ThisProcess;
  int KeyDescriptor;
  bool SettingsSaved;
};

void SessionScreen::Flush() {
  if (Owner.ScreenEventsPending()) Owner.ServiceScreen(false);
  TerminalScreen::Flush();
}

void TerminalProcess::End(int status) { Owner.End(status); }

Session* TheSession = nullptr;

void RestoreAtExit() {
  if (TheSession) TheSession->Restore();
}

// A standard descriptor that the parent left closed is opened on /dev/null
// before the platform opens anything, so that none of its own descriptors
// (the terminal, the wake pipe) takes that number and is then read or
// written as a standard stream.
void OpenClosedStandardDescriptors() {
  for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) >= 0 || errno != EBADF) continue;
    const int opened = open("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != descriptor) {
      dup2(opened, descriptor);
      close(opened);
    }
  }
}

int OpenControllingTerminal() {
  const int descriptor = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (descriptor >= 0 && !isatty(descriptor)) {
    close(descriptor);
    return -1;
  }
  return descriptor;
}

}  // namespace

Platform OpenTerminalPlatform() {
  static Platform opened = [] {
    OpenClosedStandardDescriptors();
    const bool inputIsTerminal = isatty(STDIN_FILENO) == 1;
    const bool outputIsTerminal = isatty(STDOUT_FILENO) == 1;
    const char* term = std::getenv("TERM");
    const TerminfoPlaces places = {std::getenv("TERMINFO"), std::getenv("TERMINFO_DIRS"), std::getenv("HOME")};
    // A terminal that cannot place its cursor gets no escape sequence at all:
    // the program writes to it as to a file.
    const bool canPlaceCursor = TerminalCanPlaceCursor(term, places);
    const TerminalKind kind = TerminalKindOf(term);

    int controlling = -1;
    if (!inputIsTerminal || !outputIsTerminal) controlling = OpenControllingTerminal();
    const int keyDescriptor = inputIsTerminal ? STDIN_FILENO : controlling;
    int displayDescriptor = outputIsTerminal ? STDOUT_FILENO : controlling;
    if (!canPlaceCursor) displayDescriptor = -1;

    const bool settingsSaved = keyDescriptor >= 0 && tcgetattr(keyDescriptor, &SavedSettings) == 0;
    int wake[2];
    if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) == 0) {  // our own pipe: non-blocking harms no one
      WakeRead = wake[0];
      WakeWrite = wake[1];
    }
    EmergencyDisplay = displayDescriptor;
    const std::string_view reset = EmergencyResetSequence(kind);
    EmergencyBytes = reset.data();
    EmergencyLength = reset.size();
    SettingsDescriptor = settingsSaved ? keyDescriptor : -1;

    TheSession = new Session(keyDescriptor, displayDescriptor, kind, settingsSaved);
    InstallSignalHandlers();
    TheSession->EnterRawMode();
    std::atexit(RestoreAtExit);
    return Platform{TheSession->Display(),
                    TheSession->KeyQueue(),
                    TheSession->Input(),
                    TheSession->Output(),
                    TheSession->ProcessOf(),
                    inputIsTerminal,
                    outputIsTerminal && canPlaceCursor};
  }();
  return opened;
}
