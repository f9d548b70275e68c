// What the ends of the program take from the console: whether there is a
// console to report on and someone before it, the process, and the keys of the break and the exit pause.
#include "console/program_end.h"

#include "console/console_run.h"

bool StreamsAreTheConsole() { return Run().Interactive; }

Process& ConsoleProcess() { return *Run().Machine.ThisProcess; }

void DiscardTypedKeys() { Run().Input->DiscardTypedKeys(); }

void WaitForAnyKey() { Run().Input->WaitForAnyKey(); }
