// Start-up, run-time errors and the ends of the program.
#include <cstdint>

#include "console/console.h"
#include "numeric/numeric.h"
#include "shell/shell.h"

// Ends the program or hands an error back, and runs the start-up. RaiseRunTimeError throws while
// ClaimHeld is set; otherwise it prints the message and address. That path, a break and a normal
// end all meet in ExitProgram.
extern "C" const char __executable_start;

namespace {

bool ClaimHeld = false;

}  // namespace

std::string_view MessageText(ErrorNumber number) {
  switch (number) {
    case IllegalFunctionCall: return "Illegal function call";
    case OverflowError: return "Overflow";
    case DivisionByZero: return "Division by zero";
    case TypeMismatch: return "Type mismatch";
    case InputPastEndOfFile: return "Input past end of file";
    default: return "Unprintable error";
  }
}

FaultLocation LocationOf(const void* codeAddress) {
  // Measured from the image's start, so the load address drops out; distance 0x12345 gives segment
  // 0x0001, offset 0x2345.
  auto offset = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(codeAddress) -
                                           reinterpret_cast<std::uintptr_t>(&__executable_start));
  return {static_cast<std::uint16_t>(offset >> 16), static_cast<std::uint16_t>(offset & 0xFFFF)};
}

bool InputClaimHeld() { return ClaimHeld; }
void SetInputClaim(bool held) { ClaimHeld = held; }

[[noreturn]] static void ExitProgram() {
  if (Console().Used) RestoreCursor();
  // The exit status is 0 even after a run-time error.
  ConsolePlatform().ThisProcess->End(0);
}

void RaiseRunTimeError(ErrorNumber number, const void* where) {
  if (ClaimHeld) throw ClaimedRunTimeError{number};
  static constexpr char Hex[] = "0123456789ABCDEF";
  FaultLocation location = LocationOf(where);
  char address[10];
  // Highest digit first, by shifts of 12, 8, 4 and 0; index 4 stays free for the colon.
  for (int i = 0; i < 4; ++i) {
    address[i] = Hex[(location.Segment >> (12 - 4 * i)) & 0xF];
    address[5 + i] = Hex[(location.Offset >> (12 - 4 * i)) & 0xF];
  }
  address[4] = ':';
  TeletypeLineEnd();
  TeletypeText(MessageText(number));
  TeletypeText(" in module QUORB    at address ");
  TeletypeText(std::string_view(address, 9));
  TeletypeLineEnd();
  ExitProgram();
}

void BreakProgram() {
  TeletypeText("*Break*");
  ExitProgram();
}

void EndProgram() { ExitProgram(); }

void StartProgram(const Platform& platform) {
  InitNumerics();
  StartConsole(platform);
  // Any run-time construction happens here, after the numerics and console are set up, not before
  // main.
  static ProgramVariables variables;
  MainMenu(variables);
}
