#include "platform/posix/terminal_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <iterator>

namespace {

std::atomic<int> PendingInterrupts{0};
// A stop: noted by the handler, taken by the program, then carried out.  A
// continue that comes before it is carried out cancels it, so that a stop
// which could not be acted on in time (the program was waiting for a
// terminal that did not read) is not carried out after its continue.
enum StopState : int { NoStop, StopNoted, StopTaken };
std::atomic<int> Stop{NoStop};
std::atomic<int> PendingContinues{0};
std::atomic<int> PendingResizes{0};
std::atomic<bool> NeedsRestore{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
              std::atomic<std::size_t>::is_always_lock_free);

int WakeRead = -1;
int WakeWrite = -1;
int SettingsDescriptor = -1;  // the keyboard's terminal, -1 when its settings were not changed
termios SavedSettings{};

// The emergency restore writes to the display through a descriptor of its
// own that never blocks (a second open of the same terminal, so that
// O_NONBLOCK does not touch the description shared with the shell), and
// gives up after a bounded wait: a terminal that does not read must not keep
// an ending signal from ending the program.
int EmergencyDisplay = -1;    // -1 when nothing may be sent to the display
bool EmergencyWaits = false;  // EmergencyDisplay is the display's own blocking descriptor
constexpr int EmergencyMilliseconds = 500;
constexpr int FlushedMilliseconds = 100;  // for the restore once the terminal's queue is discarded
constexpr char Cancel = 0x18;             // CAN: abandons an escape sequence cut off by the signal
std::atomic<bool> FrameInFlight{false};
// The restore bytes in two buffers: the program prepares the one not in use
// and then switches to it, so a handler always finds a whole sequence.
char EmergencyBytes[2][EmergencyBytesCapacity] = {};
std::size_t EmergencyLengths[2] = {0, 0};
std::atomic<int> EmergencyCurrent{0};
const char* HeldFrames = nullptr;
const std::atomic<std::size_t>* HeldFramesLength = nullptr;
EmergencySend AlsoSend = nullptr;
std::atomic<bool> HeldOutputSent{false};

// What comes before the restore bytes: CAN when a frame was cut, else the
// frames still held, so that the screen is left as the program last drew it.
bool SendBeforeRestore(long long deadline) {
  if (FrameInFlight.load()) return WriteBounded(EmergencyDisplay, EmergencyWaits, &Cancel, 1, deadline);
  const std::size_t held = HeldFramesLength != nullptr ? HeldFramesLength->load(std::memory_order_acquire) : 0;
  return held == 0 || WriteBounded(EmergencyDisplay, EmergencyWaits, HeldFrames, held, deadline);
}

// The held frames or CAN, then the restore bytes.  A terminal that has not
// taken them within the bound has stopped reading: what it has not read is
// discarded, which makes room, and CAN and the whole restore go out then.
void SendRestoreBytes() {
  const int current = EmergencyCurrent.load();
  const char* bytes = EmergencyBytes[current];
  const std::size_t length = EmergencyLengths[current];
  const long long deadline = Milliseconds() + EmergencyMilliseconds;
  bool sent = SendBeforeRestore(deadline);
  sent = sent && WriteBounded(EmergencyDisplay, EmergencyWaits, bytes, length, deadline);
  if (sent) return;
  tcflush(EmergencyDisplay, TCOFLUSH);
  const long long afterFlush = Milliseconds() + FlushedMilliseconds;
  if (WriteBounded(EmergencyDisplay, EmergencyWaits, &Cancel, 1, afterFlush))
    WriteBounded(EmergencyDisplay, EmergencyWaits, bytes, length, afterFlush);
}

// The terminal as it was found, once; then what standard output holds, once,
// whether or not there was a terminal to restore.
void EmergencyRestore() {
  if (NeedsRestore.exchange(false)) {
    if (EmergencyDisplay >= 0) SendRestoreBytes();
    if (SettingsDescriptor >= 0) tcsetattr(SettingsDescriptor, TCSANOW, &SavedSettings);
  }
  if (AlsoSend != nullptr && !HeldOutputSent.exchange(true)) AlsoSend(Milliseconds() + EmergencyMilliseconds);
}

void NoteSignal(int number) {
  const int savedErrno = errno;
  switch (number) {
    case SIGINT: ++PendingInterrupts; break;
    case SIGTSTP: Stop = StopNoted; break;
    case SIGCONT:
      Stop = NoStop;
      ++PendingContinues;
      break;
    case SIGWINCH: ++PendingResizes; break;
    default: break;
  }
  if (WakeWrite >= 0) {
    const char byte = 0;
    [[maybe_unused]] const ssize_t ignored = write(WakeWrite, &byte, 1);  // a full pipe wakes the wait already
  }
  errno = savedErrno;
}

// The signals whose default action ends the process, but the faults below
// and the interrupt (the Ctrl-Break of a terminal), with the real-time
// signals besides.
constexpr int EndingSignals[] = {SIGTERM,   SIGHUP,  SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGPROF,
                                 SIGVTALRM, SIGXCPU, SIGXFSZ, SIGIO,   SIGSYS,  SIGTRAP};
#if defined(__linux__)
constexpr int LinuxEndingSignals[] = {SIGPWR, SIGSTKFLT};
#endif

template <typename Action>
void ForEachEndingSignal(Action action) {
  for (int number : EndingSignals) action(number);
#if defined(__linux__)
  for (int number : LinuxEndingSignals) action(number);
#endif
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) action(number);
}

// An ending signal: the terminal back, then the same signal again with its
// default action (SA_RESETHAND put it back, SA_NODEFER lets it act at once),
// so that the parent sees what really ended the program.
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

}  // namespace

void InstallSignalHandlers() {
  ForEachEndingSignal([](int number) { InstallUnlessIgnored(number, EndBySignal, SA_RESETHAND | SA_NODEFER); });
  // There is no Ctrl-Break key on a terminal: an interrupt signal stands for it.
  InstallUnlessIgnored(SIGINT, NoteSignal, SA_RESTART);
  Install(SIGTSTP, NoteSignal, SA_RESTART);
  Install(SIGCONT, NoteSignal, SA_RESTART);
  Install(SIGWINCH, NoteSignal, SA_RESTART);
  Install(SIGPIPE, SIG_IGN, 0);
  InstallFaultHandlers();
}

long long Milliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);  // async-signal-safe
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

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

bool WriteBounded(int descriptor, bool mayBlock, const char* bytes, std::size_t count, long long deadline) {
  while (count > 0) {
    if (mayBlock) {
      pollfd ready = {descriptor, POLLOUT, 0};
      const long long left = deadline - Milliseconds();
      if (left <= 0 || poll(&ready, 1, static_cast<int>(left)) <= 0 || (ready.revents & POLLOUT) == 0) {
        if (Milliseconds() >= deadline || (ready.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return false;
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
      if (left <= 0) return false;
      poll(&ready, 1, static_cast<int>(left));
    } else {
      return false;
    }
  }
  return true;
}

void PrepareEmergencyBytes(const TerminalCapabilities& capabilities, int foundStyle, bool shaped) {
  const int next = 1 - EmergencyCurrent.load();
  EmergencyLengths[next] = EmergencyResetSequence(capabilities, foundStyle, shaped, EmergencyBytes[next]);
  EmergencyCurrent = next;
}

bool SaveTerminalSettings(int descriptor) {
  if (descriptor < 0 || tcgetattr(descriptor, &SavedSettings) != 0) return false;
  SettingsDescriptor = descriptor;
  return true;
}

const termios& TerminalSettingsAsFound() { return SavedSettings; }

void OpenSignalWakeUps() {
  int wake[2];
  if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) == 0) {  // our own pipe: non-blocking harms no one
    WakeRead = wake[0];
    WakeWrite = wake[1];
  }
}

void SetEmergencyDisplay(int descriptor, bool mayBlock) {
  EmergencyDisplay = descriptor;
  EmergencyWaits = mayBlock;
}

void SetEmergencyFrames(const char* held, const std::atomic<std::size_t>& length) {
  HeldFrames = held;
  HeldFramesLength = &length;
}

void SetEmergencySend(EmergencySend send) { AlsoSend = send; }

SignalEvents TakeSignalEvents() {
  int noted = StopNoted;
  const int stops = Stop.compare_exchange_strong(noted, StopTaken) ? 1 : 0;
  return {PendingInterrupts.exchange(0), stops, PendingContinues.exchange(0), PendingResizes.exchange(0)};
}

int SignalWakeDescriptor() { return WakeRead; }

void DrainSignalWakeUps() {
  char drained[64];
  while (WakeRead >= 0 && read(WakeRead, drained, sizeof drained) > 0) {}
}

void MarkTerminalChanged(bool changed) { NeedsRestore = changed; }
bool TerminalChanged() { return NeedsRestore.load(); }
bool TakeTerminalRestore() { return NeedsRestore.exchange(false); }

void FrameStarted() { FrameInFlight = true; }
void FrameEnded() { FrameInFlight = false; }

void StopUntilContinued() {
  int taken = StopTaken;
  if (!Stop.compare_exchange_strong(taken, NoStop)) return;  // continued meanwhile, or stopped again
  Install(SIGTSTP, SIG_DFL, 0);
  raise(SIGTSTP);  // the process stops here until it is continued
  Install(SIGTSTP, NoteSignal, SA_RESTART);
}

void EndByBrokenPipe() {
  Install(SIGPIPE, SIG_DFL, 0);
  sigset_t broken;
  sigemptyset(&broken);
  sigaddset(&broken, SIGPIPE);
  sigprocmask(SIG_UNBLOCK, &broken, nullptr);
  raise(SIGPIPE);
  _exit(128 + SIGPIPE);  // were SIGPIPE to be caught by someone else after all
}

EndingSignalsBlocked::EndingSignalsBlocked() {
  sigset_t ending;
  sigemptyset(&ending);
  ForEachEndingSignal([&ending](int number) { sigaddset(&ending, number); });
  sigprocmask(SIG_BLOCK, &ending, &Previous);
}

EndingSignalsBlocked::~EndingSignalsBlocked() { sigprocmask(SIG_SETMASK, &Previous, nullptr); }
