// The real machine on Windows: the console (its window's cells, its
// keyboard, its control events), the standard streams and the process.
// Opened once at start; the console is put back as it was found on every
// way out: the normal end, the console's close, an unhandled fault.
#pragma once

#include "platform/platform.h"

// Opens the platform for this process.  When standard output is not the
// console the display is the console the keyboard belongs to, if standard
// input is that console, and nothing (a display of 80 x 25 that shows
// nothing) when neither stream is a console.
Platform OpenPlatform();
