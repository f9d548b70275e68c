// Runs a program on this console and reports what it did to the console:
//
//   console_watch REPORT PROGRAM [ARGUMENT...]
//
// Before the program starts, the console's cursor is given a height of its
// own (so that a program that does not put it back is seen); then REPORT
// gets one line for the state as found ("found ..."), one for each change
// of the cursor while the program runs ("cursor HEIGHT VISIBLE"), one for
// the state after it ended ("after ..."), and its exit status ("status N"),
// each line written as it happens, and then the rows of the console's
// window as the program left them ("row N TEXT", in UTF-8, trailing blanks
// removed).  The state is the console's input mode, its output mode, the
// cursor's height and visibility, and the input and output code pages.
// Exits with the program's status.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

constexpr DWORD WatchedCursorHeight = 77;

struct ConsoleState {
  DWORD InputMode = 0, OutputMode = 0;
  CONSOLE_CURSOR_INFO Cursor = {};
  UINT InputCodePage = 0, OutputCodePage = 0;
};

// Ctrl-C and Ctrl-Break are the program's: the watch goes on.  (A handler
// of its own, not the ignoring that a child would inherit.)
BOOL WINAPI KeepWatching(DWORD event) { return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT; }

HANDLE OpenConsole(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                     nullptr);
}

ConsoleState StateOf(HANDLE input, HANDLE output) {
  ConsoleState state;
  GetConsoleMode(input, &state.InputMode);
  GetConsoleMode(output, &state.OutputMode);
  GetConsoleCursorInfo(output, &state.Cursor);
  state.InputCodePage = GetConsoleCP();
  state.OutputCodePage = GetConsoleOutputCP();
  return state;
}

void Report(std::FILE* report, const char* what, const ConsoleState& state) {
  std::fprintf(report, "%s input %lx output %lx cursor %lu %d codepages %u %u\n", what, state.InputMode,
               state.OutputMode, state.Cursor.dwSize, state.Cursor.bVisible ? 1 : 0, state.InputCodePage,
               state.OutputCodePage);
  std::fflush(report);
}

// The window's rows: what the program left in the console's cells, whatever
// reached a terminal of it.
void ReportRows(std::FILE* report, HANDLE output) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(output, &info)) return;
  const SHORT width = static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1);
  for (SHORT y = info.srWindow.Top; y <= info.srWindow.Bottom; ++y) {
    std::wstring cells(static_cast<std::size_t>(width), L' ');
    DWORD read = 0;
    ReadConsoleOutputCharacterW(output, cells.data(), static_cast<DWORD>(width), COORD{info.srWindow.Left, y}, &read);
    cells.erase(cells.find_last_not_of(L' ') + 1);
    std::string text(cells.size() * 3 + 1, '\0');
    const int length = WideCharToMultiByte(CP_UTF8, 0, cells.data(), static_cast<int>(cells.size()), text.data(),
                                           static_cast<int>(text.size()), nullptr, nullptr);
    text.resize(static_cast<std::size_t>(length > 0 ? length : 0));
    std::fprintf(report, "row %d %s\n", y - info.srWindow.Top + 1, text.c_str());
  }
}

// The program's command line: each argument quoted.
std::wstring CommandLine(int argc, wchar_t** argv) {
  std::wstring line;
  for (int i = 2; i < argc; ++i) {
    if (!line.empty()) line += L' ';
    line += L'"';
    line += argv[i];
    line += L'"';
  }
  return line;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: console_watch REPORT PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  std::FILE* report = _wfopen(argv[1], L"wb");  // lines end in LF, as the reader expects
  if (report == nullptr) return 2;
  SetConsoleCtrlHandler(KeepWatching, TRUE);
  HANDLE input = OpenConsole(L"CONIN$");
  HANDLE output = OpenConsole(L"CONOUT$");
  const CONSOLE_CURSOR_INFO watched = {WatchedCursorHeight, TRUE};
  SetConsoleCursorInfo(output, &watched);
  Report(report, "found", StateOf(input, output));

  std::wstring line = CommandLine(argc, argv);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
    std::fprintf(report, "not started: error %lu\n", GetLastError());
    return 2;
  }
  // The cursor is looked at every few milliseconds; the tests wait for the
  // state they expect, so a change that lasts is always seen.
  CONSOLE_CURSOR_INFO last = watched;
  while (WaitForSingleObject(process.hProcess, 5) == WAIT_TIMEOUT) {
    CONSOLE_CURSOR_INFO now = {};
    if (!GetConsoleCursorInfo(output, &now)) continue;
    if (now.dwSize == last.dwSize && now.bVisible == last.bVisible) continue;
    std::fprintf(report, "cursor %lu %d\n", now.dwSize, now.bVisible ? 1 : 0);
    std::fflush(report);
    last = now;
  }
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  Report(report, "after", StateOf(input, output));
  ReportRows(report, output);
  std::fprintf(report, "status %lu\n", status);
  std::fclose(report);
  return static_cast<int>(status);
}
