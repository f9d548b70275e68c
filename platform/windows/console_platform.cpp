// The real machine on Windows: the console (its window's cells, its
// keyboard, its control events), the standard streams and the process, and
// OpenPlatform.  Which standard streams are the console decides the rest:
// the display is standard output when that is the console, the console the
// keyboard belongs to when only standard input is (the backdrop), and
// nothing (a display of 80 x 25 that shows nothing) when neither is.  The
// console's modes and cursor are put back as they were found on every way
// out: the normal end, the console's close, an unhandled fault.
#include <windows.h>

#include <cstdlib>

#include "platform/null_display.h"
#include "platform/platform.h"
#include "platform/windows/console_display.h"
#include "platform/windows/console_events.h"
#include "platform/windows/console_keyboard.h"
#include "platform/windows/console_streams.h"

namespace {

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

// The console's input while the program reads it: key events one at a time,
// without the console's line editing, echo or Ctrl-C processing, and none of
// the window's or the mouse's events; Quick Edit and the other extended
// flags as they were.
DWORD RawInputMode(DWORD found) {
  return found & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT |
                                     ENABLE_WINDOW_INPUT | ENABLE_MOUSE_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT);
}

// The console as the program found it.
struct FoundConsole {
  HANDLE Input = nullptr;   // the keyboard's console input, when it is read
  HANDLE Output = nullptr;  // the display's screen buffer, when there is one
  DWORD InputMode = 0;
  DWORD OutputMode = 0;
  CONSOLE_CURSOR_INFO Cursor = {};
  bool CursorSaved = false;
};

class ConsoleProcess final : public Process {
 public:
  const char* Environment(const char* name) override { return std::getenv(name); }
  void Pause(int milliseconds) override { Sleep(static_cast<DWORD>(milliseconds)); }
  [[noreturn]] void End(int status) override;
};

// The console, its keyboard and its display for the whole run.
struct Session {
  Session(HANDLE input, HANDLE output, bool inputIsConsole, bool outputIsConsole, HANDLE display)
      : Keys(inputIsConsole ? input : nullptr),
        StandardInput(inputIsConsole ? nullptr : input),  // the keyboard reads the console
        StandardOutput(output, outputIsConsole, EndForGoneReader) {
    if (display != nullptr) {
      Screen = new ConsoleDisplay(display, WindowOf(display),
                                  outputIsConsole ? ConsoleDisplay::Role::Screen : ConsoleDisplay::Role::Backdrop);
    }
  }

  TextDisplay* Display() { return Screen != nullptr ? static_cast<TextDisplay*>(Screen) : &Nothing; }

  [[noreturn]] static void EndForGoneReader();

  ConsoleDisplay* Screen = nullptr;
  NullDisplay Nothing;
  ConsoleKeyboard Keys;
  HandleInput StandardInput;
  HandleOutput StandardOutput;
  ConsoleProcess ThisProcess;
};

FoundConsole Found;
Session* TheSession = nullptr;

// The console's modes and cursor as found, and the handler of its control
// events removed; then what standard output still holds.
void PutConsoleBack() {
  if (Found.Input != nullptr) SetConsoleMode(Found.Input, Found.InputMode);
  if (Found.Output != nullptr) {
    SetConsoleMode(Found.Output, Found.OutputMode);
    if (Found.CursorSaved) SetConsoleCursorInfo(Found.Output, &Found.Cursor);
  }
  RemoveConsoleHandlers();
  if (TheSession != nullptr) TheSession->StandardOutput.SendHeld();
}

void Session::EndForGoneReader() {
  RestoreConsoleOnce();
  ExitProcess(1);
}

void ConsoleProcess::End(int status) {
  TheSession->StandardOutput.Flush();
  if (TheSession->Screen != nullptr) TheSession->Screen->Release();
  RestoreConsoleOnce();
  std::exit(status);
}

void RestoreAtExit() { RestoreConsoleOnce(); }

// The display's screen buffer: standard output when that is the console;
// the console the user types at, behind output that goes elsewhere.
HANDLE DisplayHandle(HANDLE output, bool inputIsConsole, bool outputIsConsole) {
  if (outputIsConsole) return output;
  if (!inputIsConsole) return nullptr;
  HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
  return console == INVALID_HANDLE_VALUE ? nullptr : console;
}

}  // namespace

Platform OpenPlatform() {
  static Platform opened = [] {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    const bool inputIsConsole = IsConsole(input);
    const bool outputIsConsole = IsConsole(output);
    HANDLE display = DisplayHandle(output, inputIsConsole, outputIsConsole);

    // What every way out puts back, saved before anything changes.
    if (inputIsConsole && GetConsoleMode(input, &Found.InputMode)) Found.Input = input;
    if (display != nullptr && GetConsoleMode(display, &Found.OutputMode)) {
      Found.Output = display;
      Found.CursorSaved = GetConsoleCursorInfo(display, &Found.Cursor) != 0;
    }
    SetEmergencyRestore(PutConsoleBack);
    InstallConsoleHandlers();
    {
      ConsoleStateGuard guard;
      // The keyboard is read only when standard input is the console: a
      // program that does not read it leaves its modes alone.  The bell is
      // rung by writing BEL, which the console sounds only while it
      // processes its output.
      if (Found.Input != nullptr) SetConsoleMode(Found.Input, RawInputMode(Found.InputMode));
      if (Found.Output != nullptr) SetConsoleMode(Found.Output, Found.OutputMode | ENABLE_PROCESSED_OUTPUT);
    }

    TheSession = new Session(input, output, inputIsConsole, outputIsConsole, display);
    std::atexit(RestoreAtExit);
    return Platform{TheSession->Display(),
                    &TheSession->Keys,
                    &TheSession->StandardInput,
                    &TheSession->StandardOutput,
                    &TheSession->ThisProcess,
                    inputIsConsole,
                    outputIsConsole,
                    false};
  }();
  return opened;
}
