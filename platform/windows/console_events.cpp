#include "platform/windows/console_events.h"

#include <atomic>
#include <csignal>

namespace {

std::atomic<int> PendingCtrlC{0};
std::atomic<int> PendingBreaks{0};
HANDLE Wake = nullptr;
EmergencyRestore Restore = nullptr;
std::atomic<bool> Restored{false};
LPTOP_LEVEL_EXCEPTION_FILTER FilterBefore = nullptr;

SRWLOCK StateLock = SRWLOCK_INIT;
// How long an emergency waits for the program to finish a change of the
// console's state before it puts the state back all the same: a console that
// stands still (a selection in progress holds its writers) must not keep the
// program from ending.
constexpr DWORD GuardMilliseconds = 500;

}  // namespace

void RestoreConsoleOnce() {
  if (Restored.exchange(true) || Restore == nullptr) return;
  const ULONGLONG deadline = GetTickCount64() + GuardMilliseconds;
  bool locked = false;
  while (!(locked = TryAcquireSRWLockExclusive(&StateLock) != 0) && GetTickCount64() < deadline) Sleep(1);
  Restore();
  if (locked) ReleaseSRWLockExclusive(&StateLock);
}

namespace {

// A crash of the program: the console back, then whatever would have
// happened without us (the filter found at start, or the system's report).
LONG WINAPI OnUnhandledFault(EXCEPTION_POINTERS* fault) {
  RestoreConsoleOnce();
  return FilterBefore != nullptr ? FilterBefore(fault) : EXCEPTION_CONTINUE_SEARCH;
}

// An abort (a failed check of the library, an uncaught exception): the
// console back; the runtime then ends the process as it does after abort.
void OnAbort(int) { RestoreConsoleOnce(); }

}  // namespace

ConsoleEventAction ActionOf(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT: return ConsoleEventAction::CtrlC;
    case CTRL_BREAK_EVENT: return ConsoleEventAction::CtrlBreak;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: return ConsoleEventAction::End;
    default: return ConsoleEventAction::NotOurs;
  }
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (ActionOf(event)) {
    case ConsoleEventAction::CtrlC: ++PendingCtrlC; break;
    case ConsoleEventAction::CtrlBreak: ++PendingBreaks; break;
    case ConsoleEventAction::End: RestoreConsoleOnce(); return FALSE;
    case ConsoleEventAction::NotOurs: return FALSE;
  }
  if (Wake != nullptr) SetEvent(Wake);
  return TRUE;
}

ConsoleEventCounts TakeConsoleEvents() { return {PendingCtrlC.exchange(0), PendingBreaks.exchange(0)}; }

HANDLE ConsoleEventWake() { return Wake; }

void SetEmergencyRestore(EmergencyRestore restore) { Restore = restore; }

void InstallConsoleHandlers() {
  if (Wake == nullptr) Wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
  const LPTOP_LEVEL_EXCEPTION_FILTER before = SetUnhandledExceptionFilter(OnUnhandledFault);
  if (before != OnUnhandledFault) FilterBefore = before;  // installed twice, it must not call itself
  std::signal(SIGABRT, OnAbort);
  // Room on the stack for the filter after the stack has run out.
  ULONG guarantee = 64 * 1024;
  SetThreadStackGuarantee(&guarantee);
}

void RemoveConsoleHandlers() { SetConsoleCtrlHandler(OnConsoleEvent, FALSE); }

ConsoleStateGuard::ConsoleStateGuard() { AcquireSRWLockExclusive(&StateLock); }
ConsoleStateGuard::~ConsoleStateGuard() { ReleaseSRWLockExclusive(&StateLock); }
bool ConsoleStateGuard::MayChange() const { return !Restored.load(); }
