// The console's control events and the emergency restore.  The console
// calls the control handler on a thread of its own: Ctrl-C and Ctrl-Break
// are only counted there and wake the program's waits; the console's close,
// the user's logoff and the system's shutdown put the console back as it was
// found and let the system end the program as it ends every console program
// on them.  An unhandled fault and an abort put it back too, before the
// crash goes on as it would have.
#pragma once

#include <windows.h>

// What the handler does with an event.
enum class ConsoleEventAction {
  CtrlC,      // counted: the Ctrl-C key of the program's keyboard
  CtrlBreak,  // counted: the break
  End,        // the console back as found, then the system's own handling, which ends the process
  NotOurs,    // passed on to the next handler
};

ConsoleEventAction ActionOf(DWORD event);

// The handler that SetConsoleCtrlHandler installs.
BOOL WINAPI OnConsoleEvent(DWORD event);

// What was counted since the last time: the one place the counts are taken.
struct ConsoleEventCounts {
  int CtrlC = 0;
  int Breaks = 0;
};
ConsoleEventCounts TakeConsoleEvents();

// Signalled (auto-reset) whenever an event is counted; the waits of the
// keyboard and of redirected input wait on it beside their own handle.
HANDLE ConsoleEventWake();

// Set up at the start, before the handlers are installed: what puts the
// console back and sends the held output in an emergency.  Called at most
// once, from whichever thread gets there first.
using EmergencyRestore = void (*)();
void SetEmergencyRestore(EmergencyRestore restore);
// Runs that restore, the first time only: every way out, the normal end
// included, puts the console back through here.
void RestoreConsoleOnce();

// The control handler, the unhandled-exception filter (the one found is
// called after ours) and the abort signal's handler.
void InstallConsoleHandlers();
// The control handler removed again: the console's own handling of Ctrl-C
// and Ctrl-Break as it was.
void RemoveConsoleHandlers();

// Guards the console's state (its modes and its cursor) between the program
// and an emergency on another thread: the program changes it only while it
// holds the guard, and once the emergency has put the console back, the
// program changes nothing any more.
class ConsoleStateGuard {
 public:
  ConsoleStateGuard();
  ~ConsoleStateGuard();
  ConsoleStateGuard(const ConsoleStateGuard&) = delete;
  ConsoleStateGuard& operator=(const ConsoleStateGuard&) = delete;
  // False once the emergency has run: leave the console alone.
  bool MayChange() const;
};
