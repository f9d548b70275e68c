// Runs of the built program as a user or a script meets it: with redirected
// standard streams and no controlling terminal, or on a pseudo-terminal whose
// output is read by a terminal emulator.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

// How a run of the program ended.
struct ProcessEnd {
  bool Ended = false;  // false: still running when the deadline passed (it was killed)
  bool Exited = false;
  int ExitStatus = -1;
  int Signal = 0;  // the signal that ended it, when not Exited
};

// How a process ended, from the status that wait() reported.
ProcessEnd EndFromStatus(int status);

// "NAME=value" entries added to the program's small fixed environment (PATH,
// HOME, TERM, LANG), replacing an entry of the same name.
using EnvironmentEntries = std::vector<std::string>;

// Command-line arguments after the program's name.
using Arguments = std::vector<std::string>;

// In a freshly forked child: the signal state of a new process, no core files,
// descriptors above 2 closed, the environment above, then the program with
// `arguments`.
[[noreturn]] void ExecProgram(const EnvironmentEntries& entries, bool ignoreHangup = false,
                              const Arguments& arguments = {});
// The same, but a bash command line, in which "$QUORBINETTE" names the
// program: the program in a real shell pipeline.
[[noreturn]] void ExecShellCommand(const EnvironmentEntries& entries, const std::string& command);

struct RedirectedRun {
  std::string Output;  // every byte the program wrote to standard output
  ProcessEnd End;
  double Seconds = 0;  // from start to end
};

// Runs the program in a new session with no controlling terminal, `input` as
// standard input (closed after it) and standard output into a pipe.
RedirectedRun RunRedirected(std::string_view input, const EnvironmentEntries& environment = {},
                            int timeoutMilliseconds = 10000);

// Whether `signal` waits to be delivered to the process (its bit in the
// pending masks of /proc/PID/status); false once the process has taken it.
bool SignalPending(pid_t pid, int signal);
// Waits until the process has taken `signal`; false at the deadline.
bool WaitUntilDelivered(pid_t pid, int signal, int timeoutMilliseconds = 5000);

// Whether `text` matches `pattern`, where each "@" in the pattern stands for a
// fault location: four uppercase hexadecimal digits, ":", four more.
bool MatchesWithLocations(std::string_view text, std::string_view pattern);

// The terminal settings as `stty -g` shows them, for comparisons that name the
// field that changed.
std::string SettingsText(const termios& settings);

struct CellPosition {
  int Row = 0;  // 1-based
  int Column = 0;
  friend bool operator==(CellPosition, CellPosition) = default;
};

// The program on a pseudo-terminal of a given size, its output fed into a
// terminal emulator, started as the foreground job of a stand-in shell.  The
// test keeps the terminal's slave side open, so it can read the terminal
// settings and file status flags the program leaves behind.
class TerminalSession {
 public:
  struct Options {
    int Rows = 25;
    int Columns = 80;
    EnvironmentEntries Environment;
    bool InputFromNull = false;  // standard input redirected from /dev/null
    // Standard input from this file, standard output into it (emptied
    // first); empty: the terminal.
    std::string InputFile;
    std::string OutputFile;
    // The terminal's cursor style before the program starts (a DECSCUSR
    // value, which the emulator reports when asked); -1: its default.
    int CursorStyle = -1;
    Arguments CommandLine;
    // Run this bash command line instead, "$QUORBINETTE" standing for the
    // program; Pid() is then the shell's.
    std::string ShellCommand;
    // Typed at the terminal before the program starts, under the terminal's
    // own settings.
    std::string TypedAhead;
    // The emulator answers no query (as a pipe harness or an expect script).
    bool AnswersNothing = false;
  };

  TerminalSession();
  explicit TerminalSession(const Options& options);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Bytes typed at the terminal.
  void Send(std::string_view bytes);

  // Waits until `text` shows somewhere on the screen; false at the deadline.
  bool WaitForText(std::string_view text, int timeoutMilliseconds = 5000);
  // Waits until row `row` (trailing blanks removed) is exactly `text`.
  bool WaitForRow(int row, std::string_view text, int timeoutMilliseconds = 5000);
  // Waits until the cursor stands at `position`.
  bool WaitForCursor(CellPosition position, int timeoutMilliseconds = 5000);
  // Waits until the emulator's cursor has the shape (1 block, 2 underline).
  bool WaitForCursorShape(int shape, int timeoutMilliseconds = 5000);

  // Row `row` (1-based) as UTF-8 text, trailing blanks removed.
  std::string Row(int row) const;
  // The whole screen, one line per row, for failure messages.
  std::string Screen() const;
  CellPosition Cursor() const;
  bool CursorVisible() const { return Visible; }
  // The cursor shape as the emulator tracks it (1 block, 2 underline, 3 bar).
  int CursorShape() const { return Shape; }
  int InitialCursorShape() const { return StartShape; }
  bool CursorBlinks() const { return Blink; }
  bool InitialCursorBlinks() const { return StartBlink; }
  // The parameter of the last cursor style request (DECSCUSR, CSI Ps SP q)
  // the program sent: 0 for the terminal's default, -1 when it sent none.
  int LastCursorStyle() const;
  const std::string& RawOutput() const { return Raw; }

  // Blanks the emulator's screen (as another program drawing over it would),
  // so that a redraw by the program can be seen.
  void ForgetScreen();
  // A new terminal size: the program gets SIGWINCH.
  void Resize(int rows, int columns);
  void Signal(int signal);
  pid_t Pid() const { return Program; }

  // Whether the process is still running; reads its output meanwhile.
  bool Running();
  // Waits for the end, reading the program's output all the while.
  ProcessEnd WaitForExit(int timeoutMilliseconds = 5000);
  // Waits for the end without reading: a terminal whose output is stalled.
  ProcessEnd WaitForExitWithoutReading(int timeoutMilliseconds = 5000);
  // Reads whatever the terminal still holds of the program's output.
  void ReadRest();
  // Takes what was typed at the terminal and not read by anyone: what the
  // next program (the shell) gets.
  std::string UnreadInput();
  // The number of the system call the program waits in, -1 when it cannot
  // be read.
  long SystemCall() const;
  // Waits for "Hit any key to return to system", then presses a key every
  // 100 ms until the program ends: keys pressed during the pause before the
  // wait are discarded, and nothing on the screen shows when the wait begins.
  ProcessEnd AnswerExitPause(int timeoutMilliseconds = 5000);

  // The slave side as the program left it.
  std::string Settings() const;
  int FileStatusFlags() const;
  // The same, as they were before the program started.
  const std::string& SettingsBefore() const { return StartSettings; }
  int FileStatusFlagsBefore() const { return StartFlags; }

 private:
  friend struct TerminalCallbacks;
  // Reads what the program has written within `timeoutMilliseconds` into the
  // emulator; returns whether anything came.
  bool Pump(int timeoutMilliseconds);
  void Reap(int status);

  int Master = -1;
  int Slave = -1;
  pid_t Child = -1;  // the stand-in shell that waits for the program
  pid_t Program = -1;
  ProcessEnd End;
  VTerm* Terminal = nullptr;
  VTermScreen* Cells = nullptr;
  int Rows, Columns;
  bool Visible = true;
  int Shape = 1;
  int StartShape = 1;
  bool Blink = true;
  bool StartBlink = true;
  std::string Raw;
  std::string StartSettings;
  int StartFlags = 0;
  bool Silent = false;
};

// The program's screens as their rows read on the terminal.
inline constexpr std::string_view TitleRow = "                        Quorbinette V1.02";
inline const std::vector<std::string> MenuRows = {
    std::string(TitleRow),
    "",
    "<1> Fahrenheit to Celsius",
    "<2> Celcius to Fahrenheit",
    "<3> Find Factors of a number",
    "<4> Multiply, subtract, add, and divide numbers",
    "<5> Find a power of a number",
    "<6> Find the area and circumference of a circle using the diameter",
    "<7> Find the hypotenuse of a Triangle using Pythagoras' Theorem",
    "<8> Find a side of a Triangle using Pythagoras' Theorem",
    "<0> Quit",
};
// The menu as redirected output carries it, up to and including "? ".
std::string MenuOutput();
inline constexpr std::string_view FarewellRow = "Thanks for using Quorbinette, hope it helped you.";
inline constexpr std::string_view HitAnyKeyRow = "Hit any key to return to system";
