// The start-up, as the program's entry point calls it.
#pragma once

#include "platform/platform.h"

// The menu shell that the entry point hands over: it creates the program's
// variables and runs the menu, and never returns.
using MenuShell = void (*)();

// The numeric settings, the NO87 echo, the console over the platform, then
// the menu shell.  Does not return.
[[noreturn]] void StartProgram(const Platform& platform, MenuShell runMenu);
