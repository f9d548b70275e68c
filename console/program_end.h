// The console's start, and all that the fatal report, the break and the exit
// pause (runtime/termination.cpp) take from it.
#pragma once

#include <string_view>

#include "platform/platform.h"

// Starts the console over the platform for a whole run: W, H and the cursor
// from the display; the output and the input, chosen once from what the
// platform says the standard streams are.
void StartConsole(const Platform& platform);

// A line written to standard output before the console starts (the NO87
// echo), with a CR LF line end: to a terminal every code as its glyph in
// UTF-8, so that no control code in it acts there; to a file or a pipe its
// bytes as they are.  Sent at once, before the display draws on the same
// terminal.
void EchoBeforeStart(const Platform& platform, std::string_view text);

// Whether StartConsole has run: an end before it has no screen to report on.
bool ConsoleStarted();
// Whether someone at the keyboard reads the output (standard input is the
// keyboard, standard output the display or a dumb terminal): only then the
// exit pause waits.
bool StreamsAreTheConsole();
// The process the console was started for: its pause and its end.
Process& ConsoleProcess();

// The fatal report, "*Break*" and the exit pause: character by character to
// standard output, on the console at the cursor with CR LF line ends,
// scrolling the whole screen, as the display's own text output does.
void ReportText(std::string_view text);
void ReportLineEnd();
// Drops every key typed ahead (the break and the exit pause).
void DiscardTypedKeys();
// The exit pause's wait: one key, neither shown nor kept.
void WaitForAnyKey();
// At the end: the display's cursor at the current position, in its shape at
// start.
void RestoreCursor();
// At the end: whatever redirected output still holds goes out.
void ReleaseHeldOutput();
