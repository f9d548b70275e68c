// Runs of the built program in the environments that the runs of
// program_runs.h do not set up: standard streams that are closed or lead to
// a dead pipe or a full disk, standard output redirected while a terminal is
// the keyboard, and a pseudo-terminal that the test hangs up.  Each reports
// the resources the program used.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "tests/e2e/program_runs.h"

struct ResourceUse {
  double CpuSeconds = 0;   // user and system time of the program
  long PeakKilobytes = 0;  // its peak resident memory
};

// Where the program's standard output goes.
enum class OutputPlace {
  Pipe,        // a pipe the test reads to the end
  ClosedPipe,  // a pipe whose reader is gone before the program starts
  FullDisk,    // /dev/full: every write fails with "no space left"
  Closed,      // no descriptor 1 at all
};

// Where its standard input comes from.
enum class InputPlace {
  Script,  // a pipe carrying the given bytes, closed after them
  Closed,  // no descriptor 0 at all
};

struct StreamRun {
  ProcessEnd End;
  std::string Output;  // what came through the pipe (OutputPlace::Pipe only)
  double Seconds = 0;
  ResourceUse Use;
};

// The program in a session of its own with no controlling terminal.
StreamRun RunWithStreams(std::string_view input, OutputPlace output, InputPlace inputPlace = InputPlace::Script,
                         const EnvironmentEntries& environment = {}, int timeoutMilliseconds = 10000);

// The program as the leader of a session on a new pseudo-terminal, which is
// its standard input; its standard output is the terminal too, or a pipe.
// The test sees the terminal's raw bytes (no emulator) and can hang it up.
class HangupSession {
 public:
  struct Options {
    int Rows = 25;
    int Columns = 80;
    EnvironmentEntries Environment;
    bool IgnoreHangupSignal = false;  // SIGHUP ignored, as under nohup
    bool OutputToPipe = false;        // standard output into a pipe the test reads
  };

  explicit HangupSession(const Options& options);
  ~HangupSession();
  HangupSession(const HangupSession&) = delete;
  HangupSession& operator=(const HangupSession&) = delete;

  // Keys typed before the program has set up the terminal pass through the
  // terminal's line discipline (CR becomes LF, and they are echoed): wait
  // for the first prompt before typing.
  void Send(std::string_view bytes);
  // Waits until the terminal's bytes (or the pipe's) hold `text`.
  bool WaitForTerminal(std::string_view text, int timeoutMilliseconds = 5000);
  bool WaitForPipe(std::string_view text, int timeoutMilliseconds = 5000);
  // The terminal goes away: the master side is closed.
  void HangUp();
  // Waits for the end, reading both outputs meanwhile; the use is filled in
  // once the program has ended.
  ProcessEnd WaitForExit(int timeoutMilliseconds = 5000);

  const std::string& TerminalBytes() const { return Terminal; }
  const std::string& PipeBytes() const { return Piped; }
  const ResourceUse& Use() const { return Used; }

 private:
  bool Pump(int timeoutMilliseconds);

  int Master = -1;
  int PipeRead = -1;
  pid_t Program = -1;
  ProcessEnd End;
  ResourceUse Used;
  std::string Terminal, Piped;
};

// DECTCEM show: the line editor shows the cursor when it starts to wait.
inline constexpr std::string_view CursorShownBytes = "\x1b[?25h";

// Keys that take the program through every screen and back to the menu each
// time, then quit: Enter is "\r", as a terminal sends it and as redirected
// input reads it too.
inline constexpr std::string_view EveryScreenKeys =
    "1\r212\rn\r"       // Fahrenheit to Celsius
    "2\r100\rn\r"       // Celsius to Fahrenheit
    "3\r12\rkkkkkn\r"   // factors: a key after each of the five
    "4\r6\r1\r7\rkq\r"  // calculator: a key after the answer, then quit
    "5\r2\r10\rn\r"     // power
    "6\r10\rn\r"        // circle
    "7\r3\r4\rn\r"      // hypotenuse
    "8\r5\r3\rn\r"      // missing side
    "0\r";
