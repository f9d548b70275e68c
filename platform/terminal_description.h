// What the program learns from TERM: whether the terminal can place its
// cursor at all, and which cursor-shape sequence it takes.
#pragma once

#include "platform/terminal_screen.h"

// Where the terminal descriptions are looked for, from the environment.
struct TerminfoPlaces {
  const char* Terminfo = nullptr;      // TERMINFO
  const char* TerminfoDirs = nullptr;  // TERMINFO_DIRS, colon-separated; an empty entry is the system places
  const char* Home = nullptr;          // HOME, for ~/.terminfo
};

// False for TERM=dumb and for a TERM whose compiled description is missing
// or has no cursor addressing (cup).  An unset or empty TERM, or a machine
// with no description database at all, gets the benefit of the doubt.
bool TerminalCanPlaceCursor(const char* term, const TerminfoPlaces& places);

// The Linux console for TERM=linux and its variants (linux-16color, ...).
TerminalKind TerminalKindOf(const char* term);
