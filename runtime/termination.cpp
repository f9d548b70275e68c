// Start-up, run-time errors and the ends of the program.
//
// Every end of the program (the normal end, a fatal run-time error, a break)
// passes through ExitProgram, which shows the exit pause when there is
// something to read on the screen, gives the cursor back and ends the process
// with status 0.  The report, "*Break*" and the exit pause are written as
// report text, character by character at the cursor, not through the print
// operations, so no item fitting or zone rule applies to them.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "console/console.h"
#include "console/input_statement.h"
#include "console/program_end.h"
#include "numeric/code_address.h"
#include "numeric/numeric.h"
#include "numeric/run_time_error.h"
#include "runtime/runtime.h"

namespace {

// The fixed pieces of the report and of the end.
constexpr std::string_view InText = " in ";
constexpr std::string_view ModuleText = "module ";
constexpr std::string_view ModuleName = "QUORB   ";  // the 8-character name field, printed whole
constexpr std::string_view AtAddressText = " at address ";
constexpr std::string_view HitAnyKeyText = "Hit any key to return to system";
constexpr std::string_view BreakText = "*Break*";

// Long enough for a key typed in the moment of the fault to be discarded
// rather than end the pause unseen.
constexpr int ExitPauseMilliseconds = 300;

// What ExitProgram is handed as the pending error: 0 after the normal end,
// the error number after a fatal error, BreakMarker after a break.
constexpr int BreakMarker = -1;

// Four uppercase hexadecimal digits with leading zeros.
void FormatHex4(std::uint16_t value, char* digits) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  for (int i = 0; i < 4; ++i) digits[i] = Hex[(value >> (12 - 4 * i)) & 0xF];
}

// "SSSS:OOOO".
std::string_view FormatLocation(FaultLocation location, std::array<char, 9>& text) {
  FormatHex4(location.Segment, text.data());
  text[4] = ':';
  FormatHex4(location.Offset, text.data() + 5);
  return {text.data(), text.size()};
}

// An end before the console has started can only come from a library caller
// that never started one; the report then goes to standard error.
[[noreturn]] void ExitWithoutConsole(std::string_view message) {
  std::fprintf(stderr, "\n%.*s\n", static_cast<int>(message.size()), message.data());
  std::exit(0);
}

// The pause after an error or a break, so the report can be read before the
// shell takes the screen back.
void ExitPause() {
  ReportLineEnd();
  ReportText(HitAnyKeyText);
  ReleaseHeldOutput();
  ConsoleProcess().Pause(ExitPauseMilliseconds);
  DiscardTypedKeys();
  WaitForAnyKey();
  ReportLineEnd();
}

[[noreturn]] void ExitProgram(int pendingError) {
  if (!ConsoleStarted()) ExitWithoutConsole(MessageText(pendingError));
  if (pendingError != 0 && StreamsAreTheConsole()) ExitPause();
  RestoreCursor();
  ReleaseHeldOutput();
  ConsoleProcess().End(0);
  std::abort();  // End never returns; the attribute is lost on the virtual call
}

// The NO87 value after its leading blanks, or empty.
std::string_view No87Value(const Platform& platform) {
  const char* value = platform.ThisProcess->Environment("NO87");
  if (value == nullptr) return {};
  std::string_view text(value);
  text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
  return text;
}

// Written before the console starts, with the CR LF line end also on a
// terminal.
void EchoNo87(const Platform& platform) {
  std::string_view text = No87Value(platform);
  if (!text.empty()) EchoBeforeStart(platform, text);
}

}  // namespace

FaultLocation LocationOf(const void* codeAddress) {
  const std::uint32_t offset = ImageOffsetOf(codeAddress);
  return {static_cast<std::uint16_t>(offset >> 16), static_cast<std::uint16_t>(offset & 0xFFFF)};
}

void RaiseRunTimeError(ErrorNumber number, const void* where) {
  if (InputClaimHeld()) throw ClaimedRunTimeError{number};
  std::array<char, 9> location;
  std::string_view address = FormatLocation(LocationOf(where), location);
  if (!ConsoleStarted()) ExitWithoutConsole(MessageText(number));
  ReportLineEnd();
  ReportText(MessageText(number));
  ReportText(InText);
  ReportText(ModuleText);
  ReportText(ModuleName);
  ReportText(AtAddressText);
  ReportText(address);
  ReportLineEnd();
  ExitProgram(number);
}

void BreakProgram() {
  DiscardTypedKeys();
  ReportText(BreakText);
  ExitProgram(BreakMarker);
}

void EndProgram() { ExitProgram(0); }

void StartProgram(const Platform& platform, MenuShell runMenu) {
  InitNumerics();
  EchoNo87(platform);
  // The redirection flags come with the platform; the console layer keeps
  // them for the whole run.
  StartConsole(platform);
  runMenu();
  EndProgram();  // the menu ends the program itself; were it to return, that is the normal end
}
