// The signals of a terminal session and the emergency restore.  The
// handlers only count what came and wake the keyboard's wait, except for the
// ending signals and the faults, which put the terminal back as it was found
// (within a bounded time) and then end the program by the same signal.  What
// they read is set up before they are installed and never changes after,
// except through the atomics and the double buffer below.
#pragma once

#include <termios.h>

#include <atomic>
#include <cstddef>

#include "platform/terminal_screen.h"

// Monotonic milliseconds.  Async-signal-safe.
long long Milliseconds();
// Every byte, or as many as the descriptor takes: interrupted and short writes
// go on; a full disk, a closed pipe or a vanished terminal end the attempt.
// Async-signal-safe.
void WriteAll(int descriptor, const char* bytes, std::size_t count);
// WriteAll until `deadline` (monotonic milliseconds) at the latest; true
// when every byte went.  A descriptor that may block is written only once
// poll says it takes bytes.  Async-signal-safe.
bool WriteBounded(int descriptor, bool mayBlock, const char* bytes, std::size_t count, long long deadline);

// ---------------------------------------------------------------------------
// Set up at the start, in this order, before InstallSignalHandlers.

// Saves the settings of the keyboard's terminal on `descriptor`; false (and
// nothing to restore) when it has none.
bool SaveTerminalSettings(int descriptor);
const termios& TerminalSettingsAsFound();
// The pipe through which a noted signal wakes the keyboard's wait.
void OpenSignalWakeUps();
// Where the emergency writes its restore bytes: a descriptor of the display
// that never blocks, or, with `mayBlock`, the display's own (then written
// only as poll allows); -1: nothing may be sent.
void SetEmergencyDisplay(int descriptor, bool mayBlock);
// The display's frames held and not yet written (`length` bytes of whole
// frames from `held`): the emergency sends them before the restore bytes,
// within the same bound, unless a write is marked as in progress
// (FrameStarted), whose cut frame it abandons instead.
void SetEmergencyFrames(const char* held, const std::atomic<std::size_t>& length);
// Prepares the restore bytes for the emergency (EmergencyResetSequence) and
// switches to them; a handler always finds a whole sequence.
void PrepareEmergencyBytes(const TerminalCapabilities& capabilities, int foundStyle, bool shaped);
// Something else to send in an emergency, after the terminal's restore:
// called from the handler, with the deadline it must keep.  Async-signal-safe.
using EmergencySend = void (*)(long long deadline);
void SetEmergencySend(EmergencySend send);

// Every signal whose default action ends the process (SIGTERM, SIGHUP,
// SIGQUIT, SIGALRM, SIGUSR1, SIGXCPU, the real-time signals and the others)
// and the faults end the program after the emergency restore; SIGINT (the
// Ctrl-Break of a terminal), SIGTSTP, SIGCONT and SIGWINCH are noted; SIGPIPE
// is ignored, a broken pipe being found by the write that fails.  A stop is
// not carried out when a continue has come after it.
void InstallSignalHandlers();

// ---------------------------------------------------------------------------
// While the program runs.

// What was noted since the last time: the one place the counts are taken.
struct SignalEvents {
  int Interrupts = 0;
  int Stops = 0;
  int Continues = 0;
  int Resizes = 0;
};
SignalEvents TakeSignalEvents();
// Readable once a signal has been noted (-1 when there is no pipe); emptied
// by DrainSignalWakeUps, before the events are taken.
int SignalWakeDescriptor();
void DrainSignalWakeUps();

// Whether the terminal is not as it was found: set when raw mode is entered.
// Whoever takes it from true to false puts the terminal back, so that
// happens once.
void MarkTerminalChanged(bool changed);
bool TerminalChanged();
bool TakeTerminalRestore();

// A frame is being written to the display: a signal may then cut it in the
// middle of a sequence, which the emergency abandons first.
void FrameStarted();
void FrameEnded();

// The reader of standard output has gone: ends the process by SIGPIPE with
// its default action, as a filter whose reader has gone ends.  The terminal
// must have been put back already.
[[noreturn]] void EndByBrokenPipe();

// A stop (SIGTSTP) taken by TakeSignalEvents: the process stops here, with
// the signal's default action, until it is continued; not at all when a
// continue, or another stop, has come since the stop was taken.
void StopUntilContinued();

// Blocks the ending signals while the normal path restores the terminal, so
// that none of them can cut it in half.
class EndingSignalsBlocked {
 public:
  EndingSignalsBlocked();
  ~EndingSignalsBlocked();
  EndingSignalsBlocked(const EndingSignalsBlocked&) = delete;
  EndingSignalsBlocked& operator=(const EndingSignalsBlocked&) = delete;

 private:
  sigset_t Previous;
};
