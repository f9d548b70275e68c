// The POSIX backend's OpenPlatform: the terminal session's wiring, raw mode,
// the display and the keyboard on the right descriptors, the standard
// streams, the process, and the one place where the signals noted meanwhile
// are acted on.  The terminal (raw mode, a cell model drawn with standard
// escape sequences, keys decoded from its input) is put back as it was found
// on every way out, signals included.  When standard output is not a
// terminal the display is the controlling terminal if the keyboard is read
// there, and nothing (a display of the terminal's size that shows nothing)
// otherwise.
#include "platform/null_display.h"
#include "platform/platform.h"

#include <fcntl.h>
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
#include <cstring>
#include <string>
#include <utility>

#include "platform/posix/standard_streams.h"
#include "platform/posix/terminal_description.h"
#include "platform/posix/terminal_keyboard.h"
#include "platform/posix/terminal_signals.h"
#include "platform/terminal_screen.h"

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

// Raw mode on the keyboard's terminal, from the settings found at start.
// Returns how many bytes wait that were typed under the terminal's own
// settings, and whether those turned Enter into a line feed.  Only whole
// lines wait in a terminal's own line editing, so the count is exact there.
struct TypedAhead {
  int Count = 0;
  bool EnterAsLineFeed = false;
};

TypedAhead EnterRawModeOn(int descriptor) {
  const termios& found = TerminalSettingsAsFound();
  TypedAhead typed;
  if (ioctl(descriptor, FIONREAD, &typed.Count) != 0) typed.Count = 0;
  typed.EnterAsLineFeed = (found.c_iflag & ICRNL) != 0 && (found.c_iflag & IGNCR) == 0;
  const termios raw = RawSettings(found);
  tcsetattr(descriptor, TCSANOW, &raw);
  return typed;
}

// ---------------------------------------------------------------------------
// The pieces of the platform.

// The display's descriptor.  The frames are held until the program waits or
// ends (Release) and then go out in one write, so that a terminal never
// shows half a change and a remote one gets one packet for it; a frame that
// would take what is held past HeldLimit sends what is held first, and one
// larger than that goes out at once.  What is held is in a buffer of its own
// that the emergency restore reads (SetEmergencyFrames): the count covers
// whole frames only, and drops to 0 before the write is no longer marked as
// in progress, so that a frame is never sent twice.
class DescriptorSink final : public ByteSink {
 public:
  explicit DescriptorSink(int descriptor) : Descriptor(descriptor) { SetEmergencyFrames(Held, HeldLength); }
  void Send(const char* bytes, std::size_t count) override {
    if (count > HeldLimit - HeldLength.load(std::memory_order_relaxed)) Release();
    if (count > HeldLimit) {
      FrameStarted();
      WriteAll(Descriptor, bytes, count);
      FrameEnded();
      return;
    }
    const std::size_t held = HeldLength.load(std::memory_order_relaxed);
    std::memcpy(Held + held, bytes, count);
    HeldLength.store(held + count, std::memory_order_release);
  }
  void Release() override {
    const std::size_t held = HeldLength.load(std::memory_order_relaxed);
    if (held == 0) return;
    FrameStarted();
    WriteAll(Descriptor, Held, held);
    HeldLength.store(0);
    FrameEnded();
  }

 private:
  static constexpr std::size_t HeldLimit = std::size_t{64} * 1024;
  int Descriptor;
  char Held[HeldLimit] = {};
  std::atomic<std::size_t> HeldLength{0};
};

class Session;

// A display of the session: it takes the signals noted meanwhile before it
// draws, waits for the terminal's answers before it restores the cursor, and
// tells the session when it asks and when it first shapes the cursor.
template <typename Display>
class InSession final : public Display {
 public:
  template <typename... Arguments>
  explicit InSession(Session& owner, Arguments&&... arguments)
      : Display(std::forward<Arguments>(arguments)...), Owner(owner) {}
  void Flush() override;
  void ShowCursor(CursorShape shape) override;
  void RestoreCursor() override;

 private:
  Session& Owner;
};

// The end when the reader of standard output has gone.
[[noreturn]] void EndForGoneReader();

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

// What the session is opened on.
struct SessionSetup {
  int KeyDescriptor = -1;        // the keyboard's terminal, -1: the keyboard is not read
  int DisplayDescriptor = -1;    // the display's terminal, -1: none
  bool DisplayIsOutput = false;  // standard output is that terminal: the screen; else the backdrop
  // A dumb terminal that standard output writes text to, whose width the
  // text is laid out for; -1 when there is none.
  int TextDescriptor = -1;
  bool SettingsSaved = false;  // the keyboard's terminal settings, put in raw mode already
  TypedAhead Typed;
};

// The terminal, its keyboard and its display for the whole run.
class Session final : public KeyboardEvents {
 public:
  Session(const SessionSetup& setup, const TerminalDescription& description)
      : Sink(setup.DisplayDescriptor),
        Keys(setup.KeyDescriptor, this),
        StandardInput(*this),
        StandardOutput(EndForGoneReader),
        ThisProcess(*this),
        Capabilities(description.Capabilities),
        KeyDescriptor(setup.KeyDescriptor),
        SettingsSaved(setup.SettingsSaved) {
    Keys.AddKeyStrings(description.Keys, description.KeyCount);
    NoteTypedAhead(setup.Typed);
    int width = 80, height = 25;
    if (setup.DisplayDescriptor >= 0) {
      SizeOf(setup.DisplayDescriptor, width, height);
      if (setup.DisplayIsOutput) {
        Terminal = new InSession<TerminalScreen>(*this, width, height, Capabilities, Sink);
      } else {
        // The backdrop neither hides, moves nor shapes the cursor, nor sets a
        // scroll region: its emergency has none of them to undo.
        Capabilities.CursorVisibility = Capabilities.CursorStyle = Capabilities.ScrollRegion = false;
        Capabilities.AskCursorStyle = false;
        Terminal = new InSession<TerminalBackdrop>(*this, width, height, Capabilities, Sink);
      }
      Keys.SetKeypadTransmit(Capabilities.KeypadTransmit.Length > 0);
    } else if (setup.TextDescriptor >= 0) {
      SizeOf(setup.TextDescriptor, width, height);
      Nothing.SetSize(width, height);
    }
    PrepareEmergency();
    MarkTerminalChanged(SettingsSaved || Terminal != nullptr);
  }

  TextDisplay* Display() { return Terminal ? static_cast<TextDisplay*>(Terminal) : &Nothing; }
  Keyboard* KeyQueue() { return &Keys; }
  ByteInput* Input() { return &StandardInput; }
  ByteOutput* Output() { return &StandardOutput; }
  Process* ProcessOf() { return &ThisProcess; }

  int WakeDescriptor() const override { return SignalWakeDescriptor(); }

  // The cursor style the terminal reported is the one every way out
  // restores from now on; the answer also proves that the terminal takes
  // cursor styles, which are then shown at once.
  void Answered(const TerminalAnswers& answers) override {
    if (Terminal == nullptr || answers.CursorStyle < 0 || answers.CursorStyle == FoundStyle) return;
    FoundStyle = answers.CursorStyle;
    Terminal->SetFoundCursorStyle(FoundStyle);
    Capabilities.CursorStyle = true;
    PrepareEmergency();
    Terminal->Flush();
    Terminal->Release();
  }

  // The keyboard's wait, or the wait of redirected input, was woken: the
  // signals are taken, a redraw they ask for is drawn at once, and the
  // interrupts noted since the last call are handed over as break keys.
  Serviced Service() override {
    DrainSignalWakeUps();
    if (TakeSignals() && Terminal) {
      Terminal->Flush();
      Terminal->Release();
    }
    return {std::exchange(Interrupts, 0), std::exchange(Resumed, false)};
  }

  // The one place where the signals noted meanwhile are taken, before every
  // frame and whenever a wait is woken.  A stop: the terminal back to the
  // shell, then stopped for real.  After it, or after any continue (the
  // shell may have changed the settings while we were stopped) and after a
  // resize, the whole screen is drawn again from the cell model; its size
  // stays as it was at start.  Without a screen of its own (a dumb
  // terminal) the console is told instead.  Interrupts are kept for the
  // keyboard, whose wait the signal's wake-up (still unread here) ends.
  // True when a redraw was asked for.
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
    if (redraw && Terminal == nullptr) Resumed = true;
    if (events.Resizes > 0) redraw = true;
    if (redraw && Terminal) Terminal->RequestRedraw();
    return redraw;
  }

  void EnterRawMode() {
    if (SettingsSaved) NoteTypedAhead(EnterRawModeOn(KeyDescriptor));
    MarkTerminalChanged(SettingsSaved || Terminal != nullptr);
  }

  // The normal way back: the cursor visible in the shape it had at start,
  // the keypad in its normal mode, then the saved settings.  Does nothing the
  // second time.  The bytes go out with the ending signals still open, so
  // that a terminal that does not read cannot hold up a kill: a signal that
  // comes meanwhile does the emergency restore, which covers everything.
  void Restore() {
    if (Terminal) Terminal->Release();
    if (!TerminalChanged()) return;
    if (Terminal) {
      AwaitAnswers();
      Terminal->Leave();
      Terminal->Release();
    }
    EndingSignalsBlocked blocked;
    if (!TakeTerminalRestore()) return;
    if (SettingsSaved) tcsetattr(KeyDescriptor, TCSANOW, &TerminalSettingsAsFound());
  }

  // The cursor style can be restored only once its answer is in: the end
  // waits for it, ended at once by the sentinel that follows it, until a
  // bound counted from the query, so that a run that lasted longer does not
  // wait at all for a terminal that answers nothing.
  void AwaitAnswers() {
    if (Awaited || Terminal == nullptr || !Terminal->AskedCursorStyle()) return;
    Awaited = true;
    if (Keys.Answers().DeviceAttributes) return;
    Terminal->Release();  // what is shown is not held up by the wait
    const long long left = AskedAt + AnswerWaitMilliseconds - Milliseconds();
    if (left > 0) Keys.AwaitAnswers(static_cast<int>(left));
  }

  // Without the keyboard read, the terminal echoes what is typed at it.
  bool ReadsKeyboard() const { return KeyDescriptor >= 0; }

  // A frame has gone out: the moment of the query is kept.
  void FrameSent() {
    if (AskedAt < 0 && Terminal->AskedCursorStyle()) AskedAt = Milliseconds();
  }

  // The program shows its own cursor shape from now on: an emergency puts
  // the found one back.
  void CursorShaped() {
    if (std::exchange(Shaped, true)) return;
    PrepareEmergency();
  }

  // Every way out through the program: what standard output holds, the
  // screen's last frame, then the terminal as it was found.
  [[noreturn]] void End(int status) {
    StandardOutput.Flush();
    if (Terminal) Terminal->Flush();
    Restore();  // the last frame goes out first
    std::exit(status);
  }

 private:
  void Suspend() {
    Restore();
    StopUntilContinued();
    EnterRawMode();
  }

  void NoteTypedAhead(TypedAhead typed) {
    if (typed.EnterAsLineFeed) Keys.TypedAheadWithEnterAsLineFeed(typed.Count);
  }

  void PrepareEmergency() { PrepareEmergencyBytes(Capabilities, FoundStyle, Shaped); }

  static constexpr int AnswerWaitMilliseconds = 500;

  DescriptorSink Sink;
  TerminalDisplay* Terminal = nullptr;  // the screen or the backdrop drawn on the terminal; null: none
  NullDisplay Nothing;
  TerminalKeyboard Keys;
  StandardInputStream StandardInput;
  StandardOutputStream StandardOutput;
  TerminalProcess ThisProcess;
  TerminalCapabilities Capabilities;
  int FoundStyle = -1;
  bool Shaped = false;
  long long AskedAt = -1;  // monotonic milliseconds
  bool Awaited = false;
  int Interrupts = 0;    // taken from the signals, not yet handed to the keyboard
  bool Resumed = false;  // continued, not yet handed to the keyboard
  int KeyDescriptor;
  bool SettingsSaved;
};

template <typename Display>
void InSession<Display>::Flush() {
  Owner.TakeSignals();
  if (!Owner.ReadsKeyboard()) Display::ForgetCursorPlace();
  Display::Flush();
  Owner.FrameSent();
}

template <typename Display>
void InSession<Display>::ShowCursor(CursorShape shape) {
  Owner.CursorShaped();
  Display::ShowCursor(shape);
}

template <typename Display>
void InSession<Display>::RestoreCursor() {
  Owner.AwaitAnswers();
  Display::RestoreCursor();
}

void TerminalProcess::End(int status) { Owner.End(status); }

Session* TheSession = nullptr;

void RestoreAtExit() {
  if (TheSession == nullptr) return;
  TheSession->Output()->Flush();
  TheSession->Restore();
}

void EndForGoneReader() {
  if (TheSession != nullptr) TheSession->Restore();
  EndByBrokenPipe();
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

Platform OpenPlatform() {
  static Platform opened = [] {
    OpenClosedStandardDescriptors();
    const bool inputIsTerminal = isatty(STDIN_FILENO) == 1;
    const bool outputIsTerminal = isatty(STDOUT_FILENO) == 1;
    // The keyboard is read only when standard input is the terminal: a
    // program that does not read the terminal leaves its settings alone, so
    // that its own keys (Ctrl-C, Ctrl-Z) still reach the whole pipeline.
    // Raw mode comes before anything else, with the signals that put it back
    // in place, so that keys typed from now on arrive as typed.
    SessionSetup setup;
    setup.KeyDescriptor = inputIsTerminal ? STDIN_FILENO : -1;
    setup.SettingsSaved = SaveTerminalSettings(setup.KeyDescriptor);
    OpenSignalWakeUps();
    InstallSignalHandlers();
    if (setup.SettingsSaved) {
      setup.Typed = EnterRawModeOn(setup.KeyDescriptor);
      MarkTerminalChanged(true);
    }

    const char* term = std::getenv("TERM");
    const TerminfoPlaces places = {std::getenv("TERMINFO"), std::getenv("TERMINFO_DIRS"), std::getenv("HOME")};
    // A terminal that cannot place its cursor gets no escape sequence at all:
    // the program writes text to it, as to a file but with glyphs.
    static TerminalDescription description;
    description = DescribeTerminal(term, places);
    const bool canPlaceCursor = description.Capabilities.PlacesCursor;

    // The display: standard output when that is the terminal; the terminal
    // the user types at, behind output that goes elsewhere; nothing when
    // neither standard stream is a terminal (there is no one at a display to
    // keep, and under cron or a build there is none at all).
    if (outputIsTerminal && canPlaceCursor) {
      setup.DisplayDescriptor = STDOUT_FILENO;
      setup.DisplayIsOutput = true;
    } else if (inputIsTerminal && !outputIsTerminal && canPlaceCursor) {
      setup.DisplayDescriptor = OpenControllingTerminal();
    }
    TerminalCapabilities& capabilities = description.Capabilities;
    if (setup.KeyDescriptor < 0) capabilities.KeypadTransmit = capabilities.KeypadLocal = ControlString{};
    // Only a terminal that takes the query and whose answers come back on
    // the keyboard is asked.  An answer proves the terminal takes cursor
    // styles.
    capabilities.AskCursorStyle = capabilities.TakesStyleQuery && setup.DisplayIsOutput &&
                                  setup.DisplayDescriptor >= 0 && setup.KeyDescriptor >= 0 &&
                                  SameTerminal(setup.KeyDescriptor, setup.DisplayDescriptor);

    if (setup.DisplayDescriptor >= 0) {
      const int emergency = OpenEmergencyDisplay(setup.DisplayDescriptor);
      SetEmergencyDisplay(emergency >= 0 ? emergency : setup.DisplayDescriptor, emergency < 0);
    }

    const bool outputIsDumbTerminal = outputIsTerminal && !canPlaceCursor;
    if (outputIsDumbTerminal) setup.TextDescriptor = STDOUT_FILENO;
    TheSession = new Session(setup, description);
    SetEmergencySend(SendHeldOutput);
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
