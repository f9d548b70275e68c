// Key polling: the one-key reads of the factor listing and the calculator.
// They take keys from the same input as the line editor, so a key one of
// them has not consumed is there for the other.
#include "console/console.h"
#include "console/console_run.h"

String PollKey() { return TheConsole().Input.Poll(); }

void WaitForKey() { TheConsole().Input.WaitForKey(); }
