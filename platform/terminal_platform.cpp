// The wiring of the terminal session: raw mode, the display and the keyboard
// on the right descriptors, the standard streams, the process, and the one
// place where the signals noted meanwhile are acted on.
#include "platform/terminal_platform.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/standard_streams.h"
#include "platform/terminal_description.h"
#include "platform/terminal_keyboard.h"
#include "platform/terminal_screen.h"
#include "platform/terminal_signals.h"

namespace {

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
    FrameStarted();
    WriteAll(Descriptor, bytes, count);
    FrameEnded();
  }

 private:
  int Descriptor;
};

class Session;

// The terminal's screen, taking the signals noted meanwhile before it draws.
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

class TerminalProcess final : public Process {
 public:
  explicit TerminalProcess(Session& owner) : Owner(owner) {}
  const char* Environment(const char* name) override { return std::getenv(name); }
  void Pause(int milliseconds) override {
    timespec rest = {milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {}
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
      : Sink(displayDescriptor),
        Keys(keyDescriptor, this),
        StandardInput(*this),
        ThisProcess(*this),
        Capabilities(description.Capabilities),
        KeyDescriptor(keyDescriptor),
        SettingsSaved(settingsSaved) {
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

  int WakeDescriptor() const override { return SignalWakeDescriptor(); }

  // The cursor style the terminal reported is the one every way out
  // restores from now on.
  void Answered(const TerminalAnswers& answers) override {
    if (Screen == nullptr || answers.CursorStyle < 0 || answers.CursorStyle == FoundStyle) return;
    FoundStyle = answers.CursorStyle;
    Screen->SetFoundCursorStyle(FoundStyle);
    PrepareEmergencyBytes(Capabilities, FoundStyle);
  }

  // The keyboard's wait, or the wait of redirected input, was woken: the
  // signals are taken, a redraw they ask for is drawn at once, and the
  // interrupts noted since the last call are handed over as break keys.
  int Service() override {
    DrainSignalWakeUps();
    if (TakeSignals() && Screen) Screen->TerminalScreen::Flush();
    return std::exchange(Interrupts, 0);
  }

  // The one place where the signals noted meanwhile are taken, before every
  // frame and whenever a wait is woken.  A stop: the terminal back to the
  // shell, then stopped for real.  After it, or after any continue (the
  // shell may have changed the settings while we were stopped) and after a
  // resize, the whole screen is drawn again from the cell model; its size
  // stays as it was at start.  Interrupts are kept for the keyboard, whose
  // wait the signal's wake-up (still unread here) ends.  True when a redraw
  // was asked for.
  bool TakeSignals() {
    const SignalEvents events = TakeSignalEvents();
    Interrupts += events.Interrupts;
    bool redraw = false;
    if (events.Stops > 0) {
      Suspend();
      redraw = true;
    }
    if (events.Continues > 0) {
      EnterRawMode();
      redraw = true;
    }
    if (events.Resizes > 0) redraw = true;
    if (redraw && Screen) Screen->RequestRedraw();
    return redraw;
  }

  void EnterRawMode() {
    if (SettingsSaved) {
      const termios raw = RawSettings(TerminalSettingsAsFound());
      tcsetattr(KeyDescriptor, TCSANOW, &raw);
    }
    MarkTerminalChanged(SettingsSaved || Screen != nullptr);
  }

  // The normal way back: the cursor visible in the shape it had at start,
  // the keypad in its normal mode, then the saved settings.  Does nothing the
  // second time.  The bytes go out with the ending signals still open, so
  // that a terminal that does not read cannot hold up a kill: a signal that
  // comes meanwhile does the emergency restore, which covers everything.
  void Restore() {
    if (!TerminalChanged()) return;
    if (Screen) {
      AwaitAnswers();
      Screen->Leave();
    }
    EndingSignalsBlocked blocked;
    if (!TakeTerminalRestore()) return;
    if (SettingsSaved) tcsetattr(KeyDescriptor, TCSANOW, &TerminalSettingsAsFound());
  }

  // The cursor style can be restored only once its answer is in: at the end
  // the terminal gets a bounded wait for it (ended at once by the sentinel
  // that follows it), once.
  void AwaitAnswers() {
    if (Awaited || Screen == nullptr || !Screen->AskedCursorStyle()) return;
    Awaited = true;
    if (!Keys.Answers().DeviceAttributes) Keys.AwaitAnswers(AnswerWaitMilliseconds);
  }

  // Every way out through the program: what standard output holds, the
  // screen's last frame, then the terminal as it was found.
  [[noreturn]] void End(int status) {
    StandardOutput.Flush();
    if (Screen) Screen->Flush();
    Restore();
    std::exit(status);
  }

 private:
  void Suspend() {
    Restore();
    StopUntilContinued();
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
  int Interrupts = 0;  // taken from the signals, not yet handed to the keyboard
  int KeyDescriptor;
  bool SettingsSaved;
};

void SessionScreen::Flush() {
  Owner.TakeSignals();
  TerminalScreen::Flush();
}

void SessionScreen::RestoreCursor() {
  Owner.AwaitAnswers();
  TerminalScreen::RestoreCursor();
}

void TerminalProcess::End(int status) { Owner.End(status); }

Session* TheSession = nullptr;

void RestoreAtExit() {
  if (TheSession == nullptr) return;
  TheSession->Output()->Flush();
  TheSession->Restore();
}

// Whether two descriptors lead to the same terminal device: only then do the
// terminal's answers to what is written on one arrive on the other.
// /dev/tty stands for the controlling terminal, whichever that is.
bool SameTerminal(int first, int second) {
  struct stat a {
  }, b{};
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

    const bool settingsSaved = SaveTerminalSettings(keyDescriptor);
    OpenSignalWakeUps();
    if (displayDescriptor >= 0) {
      const int emergency = OpenEmergencyDisplay(displayDescriptor);
      SetEmergencyDisplay(emergency >= 0 ? emergency : displayDescriptor, emergency < 0);
    }
    PrepareEmergencyBytes(can, -1);

    const bool outputIsDumbTerminal = outputIsTerminal && !canPlaceCursor;
    TheSession = new Session(keyDescriptor, displayDescriptor, outputIsDumbTerminal ? STDOUT_FILENO : -1, description,
                             settingsSaved);
    SetEmergencySend(SendHeldOutput);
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
