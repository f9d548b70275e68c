// The real machine: the terminal (raw mode, a cell model drawn with standard
// escape sequences, keys decoded from its input), the standard streams and
// the process.  Opened once at start; the terminal is put back as it was found
// on every way out, signals included.
#pragma once

#include "platform/platform.h"

// Opens the platform for this process.  When standard output is not a
// terminal the display is the controlling terminal if there is one, and
// nothing (a display of 80 x 25 that shows nothing) if there is none.
Platform OpenTerminalPlatform();
