// The console's start, and what the ends of the program take from it:
// whether there is a console to report on and someone before it, the
// process, the keys of the break and the exit pause, the text of the
// report, and the cursor and the held output at the end.
#include "console/program_end.h"

#include <cstdint>

#include "console/console_run.h"
#include "console/screen_output.h"
#include "platform/cp437.h"

void StartConsole(const Platform& platform) {
  BeginConsoleRun(platform);
  TheConsole().Output.HideCursor();
  EndOutput();
}

void EchoBeforeStart(const Platform& platform, std::string_view text) {
  ByteOutput& output = *platform.StandardOutput;
  auto put = [&output](std::string_view bytes) {
    output.WriteBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  };
  if (platform.OutputIsConsole || platform.OutputIsDumbTerminal) {
    for (char c : text) put(GlyphUtf8(static_cast<std::uint8_t>(c)));
  } else {
    put(text);
  }
  put("\r\n");
  output.Flush();
}

bool ConsoleStarted() { return ConsoleRunBegun(); }

bool StreamsAreTheConsole() { return TheConsole().Interactive; }

Process& ConsoleProcess() { return *TheConsole().Machine.ThisProcess; }

void DiscardTypedKeys() { TheConsole().Input.DiscardTypedKeys(); }

void WaitForAnyKey() { TheConsole().Input.WaitForAnyKey(); }

void RestoreCursor() {
  TheConsole().Output.RestoreCursor();
  EndOutput();
}

void ReportText(std::string_view text) {
  TheConsole().Output.ReportText(text);
  EndOutput();
}

void ReportLineEnd() {
  TheConsole().Output.ReportLineEnd();
  EndOutput();
}

void ReleaseHeldOutput() { TheConsole().Output.Release(); }
