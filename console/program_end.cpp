// What the ends of the program take from the console: whether there is a
// console to report on and someone before it, the process, and the keys of
// the break and the exit pause.
#include "console/console.h"

bool ConsoleStarted() { return Console().Used; }

bool StreamsAreTheConsole() {
  const Platform& machine = ConsolePlatform();
  return machine.InputIsConsole && machine.OutputIsConsole;
}

Process& ConsoleProcess() { return *ConsolePlatform().ThisProcess; }

void DiscardTypedKeys() {
  const Platform& machine = ConsolePlatform();
  // Redirected input holds no typed keys; its bytes belong to later reads.
  if (machine.InputIsConsole) machine.Keys->DiscardKeys();
}

void WaitForAnyKey() {
  // Any key ends the wait, and so does a lost keyboard: there is nothing
  // left to wait for.
  (void)ConsolePlatform().Keys->TakeKey();
}
