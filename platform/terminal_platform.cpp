#include "platform/terminal_platform.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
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
int SettingsDescriptor = -1;  // the keyboard's terminal, -1 when its settings were not changed
termios SavedSettings{};

// The emergency restore writes to the display through a descriptor of its
// own that never blocks (a second open of the same terminal, so that
// O_NONBLOCK does not touch the description shared with the shell), and
// gives up after a bounded wait: a terminal that does not read must not keep
// an ending signal from ending the program.
int EmergencyDisplay = -1;        // -1 when nothing may be sent to the display
bool EmergencyWaits = false;      // EmergencyDisplay is the display's own blocking descriptor
constexpr int EmergencyMilliseconds = 500;
constexpr char Cancel = 0x18;     // CAN: abandons an escape sequence cut off by the signal
// True while a frame is being written to the display: a signal then may have
// cut it in the middle of a sequence.
std::atomic<bool> FrameInFlight{false};
// The restore bytes in two buffers: the program prepares the one not in use
// and then switches to it, so a handler always finds a whole sequence.
char EmergencyBytes[2][EmergencyBytesCapacity] = {};
std::size_t EmergencyLengths[2] = {0, 0};
std::atomic<int> EmergencyCurrent{0};

long long Milliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);  // async-signal-safe
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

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

// WriteAll until `deadline` (monotonic milliseconds) at the latest.  A
// descriptor that may block is written only once poll says it takes bytes.
// Async-signal-safe.
void WriteBounded(int descriptor, bool mayBlock, const char* bytes, std::size_t count, long long deadline) {
  while (count > 0) {
    if (mayBlock) {
      pollfd ready = {descriptor, POLLOUT, 0};
      const long long left = deadline - Milliseconds();
      if (left <= 0 || poll(&ready, 1, static_cast<int>(left)) <= 0 || (ready.revents & POLLOUT) == 0) {
        if (Milliseconds() >= deadline || (ready.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return;
        continue;
      }
    }
    const ssize_t written = write(descriptor, bytes, count);
    if (written > 0) {
      bytes += written;
      count -= static_cast<std::size_t>(written);
    } else if (written < 0 && (errno == EAGAIN || errno == EINTR)) {
      pollfd ready = {descriptor, POLLOUT, 0};
      const long long left = deadline - Milliseconds();
      if (left <= 0) return;
      poll(&ready, 1, static_cast<int>(left));
    } else {
      return;
    }
  }
}

void EmergencyRestore() {
  if (!NeedsRestore.exchange(false)) return;
  if (EmergencyDisplay >= 0) {
    const long long deadline = Milliseconds() + EmergencyMilliseconds;
    if (FrameInFlight.load()) WriteBounded(EmergencyDisplay, EmergencyWaits, &Cancel, 1, deadline);
    const int current = EmergencyCurrent.load();
    WriteBounded(EmergencyDisplay, EmergencyWaits, EmergencyBytes[current], EmergencyLengths[current], deadline);
  }
  if (SettingsDescriptor >= 0) tcsetattr(SettingsDescriptor, TCSANOW, &SavedSettings);
}

// Prepares the restore bytes for the emergency and switches to them.
void PrepareEmergencyBytes(const TerminalCapabilities& capabilities, int foundStyle) {
  const int next = 1 - EmergencyCurrent.load();
  EmergencyLengths[next] = EmergencyResetSequence(capabilities, foundStyle, EmergencyBytes[next]);
  EmergencyCurrent = next;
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

// The display's descriptor; a frame in writing is marked, for the emergency.
class DescriptorSink final : public ByteSink {
 public:
  explicit DescriptorSink(int descriptor) : Descriptor(descriptor) {}
  void Send(const char* bytes, std::size_t count) override {
    FrameInFlight = true;
    WriteAll(Descriptor, bytes, count);
    FrameInFlight = false;
  }

 private:
  int Descriptor;
};

class Session;

// The terminal's screen, noticing a stop, a continue or a resize before it
// draws.
class SessionScreen final : public TerminalScreen {
 public:
  SessionScreen(int width, int height, const TerminalCapabilities& capabilities, ByteSink& sink, Session& owner)
      : TerminalScreen(width, height, capabilities, sink), Owner(owner) {}
  void Flush() override;
  void RestoreCursor() override;

 private:
  Session& Owner;
};

// A display for a process without a terminal: the right size, showing nothing.
class NullDisplay final : public TextDisplay {
 public:
  void SetSize(int width, int height) {
    W = width;
    H = height;
  }
  int Width() const override { return W; }
  int Height() const override { return H; }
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

 private:
  int W = 80, H = 25;
};

// The size of the terminal on `descriptor`, 80 x 25 when it tells none;
// bounded so that the cell model stays a sane size, and two rows at least,
// since the text area is all rows but the last.
void SizeOf(int descriptor, int& width, int& height) {
  width = 80;
  height = 25;
  winsize size{};
  if (ioctl(descriptor, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    width = std::min<int>(size.ws_col, 1000);
    height = std::clamp<int>(size.ws_row, 2, 1000);
  }
}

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
  // `textDescriptor`: a dumb terminal that standard output writes text to,
  // whose width the text is laid out for; -1 when there is none.
  Session(int keyDescriptor, int displayDescriptor, int textDescriptor, const TerminalDescription& description,
          bool settingsSaved)
      : Sink(displayDescriptor), Keys(keyDescriptor, this), StandardInput(*this), ThisProcess(*this),
        Capabilities(description.Capabilities), KeyDescriptor(keyDescriptor), SettingsSaved(settingsSaved) {
    Keys.AddKeyStrings(description.Keys, description.KeyCount);
    int width = 80, height = 25;
    if (displayDescriptor >= 0) {
      SizeOf(displayDescriptor, width, height);
      Screen = new SessionScreen(width, height, Capabilities, Sink, *this);
      Keys.SetKeypadTransmit(Capabilities.KeypadTransmit.Length > 0);
    } else if (textDescriptor >= 0) {
      SizeOf(textDescriptor, width, height);
      Nothing.SetSize(width, height);
    }
  }

  TextDisplay* Display() { return Screen ? static_cast<TextDisplay*>(Screen) : &Nothing; }
  Keyboard* KeyQueue() { return &Keys; }
  ByteInput* Input() { return &StandardInput; }
  ByteOutput* Output() { return &StandardOutput; }
  Process* ProcessOf() { return &ThisProcess; }

  int WakeDescriptor() const override { return WakeRead; }

  // The cursor style the terminal reported is the one every way out
  // restores from now on.
  void Answered(const TerminalAnswers& answers) override {
    if (Screen == nullptr || answers.CursorStyle < 0 || answers.CursorStyle == FoundStyle) return;
    FoundStyle = answers.CursorStyle;
    Screen->SetFoundCursorStyle(FoundStyle);
    PrepareEmergencyBytes(Capabilities, FoundStyle);
  }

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

  // The normal way back: the cursor visible in the shape it had at start,
  // the keypad in its normal mode, then the saved settings.  Does nothing the
  // second time.  The bytes go out with the ending signals still open, so
  // that a terminal that does not read cannot hold up a kill: a signal that
  // comes meanwhile does the emergency restore, which covers everything.
  void Restore() {
    if (!NeedsRestore.load()) return;
    if (Screen) {
      AwaitAnswers();
      Screen->Leave();
    }
    EndingSignalsBlocked blocked;
    if (!NeedsRestore.exchange(false)) return;
    if (SettingsSaved) tcsetattr(KeyDescriptor, TCSANOW, &SavedSettings);
  }

  // The cursor style can be restored only once its answer is in: at the end
  // the terminal gets a bounded wait for it (ended at once by the sentinel
  // that follows it), once.
  void AwaitAnswers() {
    if (Awaited || Screen == nullptr || !Screen->AskedCursorStyle()) return;
    Awaited = true;
    if (!Keys.Answers().DeviceAttributes) Keys.AwaitAnswers(AnswerWaitMilliseconds);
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

  static constexpr int AnswerWaitMilliseconds = 500;

  DescriptorSink Sink;
  SessionScreen* Screen = nullptr;
  NullDisplay Nothing;
  TerminalKeyboard Keys;
  StandardInputStream StandardInput;
  StandardOutputStream StandardOutput;
  TerminalProcess ThisProcess;
  TerminalCapabilities Capabilities;
  int FoundStyle = -1;
  bool Awaited = false;
  int KeyDescriptor;
  bool SettingsSaved;
};

void SessionScreen::Flush() {
  if (Owner.ScreenEventsPending()) Owner.ServiceScreen(false);
  TerminalScreen::Flush();
}

void SessionScreen::RestoreCursor() {
  Owner.AwaitAnswers();
  TerminalScreen::RestoreCursor();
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

// Whether two descriptors lead to the same terminal device: only then do the
// terminal's answers to what is written on one arrive on the other.
// /dev/tty stands for the controlling terminal, whichever that is.
bool SameTerminal(int first, int second) {
  struct stat a {}, b {};
  if (fstat(first, &a) != 0 || fstat(second, &b) != 0 || !S_ISCHR(a.st_mode) || !S_ISCHR(b.st_mode)) return false;
  if (a.st_rdev == b.st_rdev) return true;
  const dev_t controlling = makedev(5, 0);
  auto isControlling = [](int descriptor) { return tcgetsid(descriptor) == getsid(0); };
  return (a.st_rdev == controlling && isControlling(second)) || (b.st_rdev == controlling && isControlling(first));
}

// A second, non-blocking descriptor of the display's terminal for the
// emergency restore; -1 when the terminal cannot be opened again.
int OpenEmergencyDisplay(int display) {
  char path[256];
  if (ttyname_r(display, path, sizeof path) == 0) {
    const int opened = open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (opened >= 0 && SameTerminal(opened, display)) return opened;
    if (opened >= 0) close(opened);
  }
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", display);
  const int opened = open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (opened >= 0 && SameTerminal(opened, display)) return opened;
  if (opened >= 0) close(opened);
  return -1;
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
    // the program writes text to it, as to a file but with glyphs.
    static TerminalDescription description;
    description = DescribeTerminal(term, places);
    const bool canPlaceCursor = description.CanPlaceCursor;

    int controlling = -1;
    if (!inputIsTerminal || !outputIsTerminal) controlling = OpenControllingTerminal();
    const int keyDescriptor = inputIsTerminal ? STDIN_FILENO : controlling;
    int displayDescriptor = outputIsTerminal ? STDOUT_FILENO : controlling;
    if (!canPlaceCursor) displayDescriptor = -1;
    // Only a terminal whose answers come back on the keyboard is asked.
    TerminalCapabilities& can = description.Capabilities;
    can.AskCursorStyle = can.CursorStyle && can.Kind == TerminalKind::Standard && displayDescriptor >= 0 &&
                         keyDescriptor >= 0 && SameTerminal(keyDescriptor, displayDescriptor);

    const bool settingsSaved = keyDescriptor >= 0 && tcgetattr(keyDescriptor, &SavedSettings) == 0;
    int wake[2];
    if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) == 0) {  // our own pipe: non-blocking harms no one
      WakeRead = wake[0];
      WakeWrite = wake[1];
    }
    if (displayDescriptor >= 0) {
      EmergencyDisplay = OpenEmergencyDisplay(displayDescriptor);
      EmergencyWaits = EmergencyDisplay < 0;
      if (EmergencyWaits) EmergencyDisplay = displayDescriptor;
    }
    PrepareEmergencyBytes(can, -1);
    SettingsDescriptor = settingsSaved ? keyDescriptor : -1;

    const bool outputIsDumbTerminal = outputIsTerminal && !canPlaceCursor;
    TheSession = new Session(keyDescriptor, displayDescriptor, outputIsDumbTerminal ? STDOUT_FILENO : -1, description,
                             settingsSaved);
    InstallSignalHandlers();
    TheSession->EnterRawMode();
    std::atexit(RestoreAtExit);
    return Platform{TheSession->Display(),
                    TheSession->KeyQueue(),
                    TheSession->Input(),
                    TheSession->Output(),
                    TheSession->ProcessOf(),
                    inputIsTerminal,
                    outputIsTerminal && canPlaceCursor,
                    outputIsDumbTerminal};
  }();
  return opened;
}
