// The runtime: the program's start and every end.  StartProgram is the entry
// point's; the ends are declared where the layers below call them
// (RaiseRunTimeError in numeric/run_time_error.h, BreakProgram and
// EndProgram in console/console.h) and defined here, in
// runtime/termination.cpp.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// The menu shell that the entry point hands over: it creates the program's
// variables and runs the menu, and never returns.
using MenuShell = void (*)();

// The numeric settings, the NO87 echo, the console over the platform, then
// the menu shell.  Does not return.
[[noreturn]] void StartProgram(const Platform& platform, MenuShell runMenu);

// Where a failing operation was entered from: the offset of that place from
// the start of the program's image (numeric/code_address.h), split into two
// 16-bit halves (printed as XXXX:XXXX).  It is the same in every run of one
// build; on Linux `addr2line -i -e quorbinette 0xSSSSOOOO` names the source
// line.
struct FaultLocation {
  std::uint16_t Segment = 0;
  std::uint16_t Offset = 0;
};
FaultLocation LocationOf(const void* codeAddress);
