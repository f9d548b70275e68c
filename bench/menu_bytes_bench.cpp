// What drawing costs on a terminal.
//
// Bytes: the real menu (MainMenu, over the console layer and the terminal
// display) from the clearing of the screen to the input cursor after "? ",
// counted against the characters it shows.  Target: at most 1.5 bytes per
// character.  Two cases: the first draw on a terminal in an unknown state,
// and the menu drawn again over the Fahrenheit screen, as after every return
// to the menu.
//
// Time: one update that changes every cell of the screen, against a baseline
// that only copies the same cells into the in-memory display.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "bench/console_options.h"
#include "console/console.h"
#include "console/program_end.h"
#include "platform/terminal_screen.h"
#include "shell/shell.h"
#include "tests/support/memory_platform.h"

namespace {

// Counts the bytes of every frame, and a write for each release of frames
// held, as the terminal's own sink makes one.
class CountingSink final : public ByteSink {
 public:
  void Send(const char*, std::size_t count) override {
    Bytes += count;
    Held = true;
  }
  void Release() override {
    if (Held) ++Writes;
    Held = false;
  }
  void Reset() {
    Bytes = Writes = 0;
    Held = false;
  }
  std::size_t Bytes = 0;
  std::size_t Writes = 0;
  bool Held = false;
};

// Thrown where the menu waits for a key: it is drawn, the cursor after "? ".
struct MenuWaits {};

// Hands out `keys`, then ends the run at the next wait.  The sink counts
// afresh from the last key on: what follows it is the menu drawn again.
class ScriptedKeyboard final : public Keyboard {
 public:
  ScriptedKeyboard(std::string_view keys, CountingSink* sink) : Keys(keys), Sink(sink) {}
  bool KeyWaiting() override { return Next < Keys.size(); }
  Key TakeKey() override {
    if (Next == Keys.size()) throw MenuWaits{};
    if (Next + 1 == Keys.size() && Sink != nullptr) Sink->Reset();
    return Key::Character(static_cast<std::uint8_t>(Keys[Next++]));
  }
  void DiscardKeys() override {}

 private:
  std::string_view Keys;
  CountingSink* Sink;
  std::size_t Next = 0;
};

// The menu shell over `platform` until it waits for a key after `keys`.
void RunMenu(const Platform& platform, CountingSink* sink) {
  StartConsole(platform);
  if (sink != nullptr) sink->Reset();
  ProgramVariables variables;
  try {
    MainMenu(variables);
  } catch (const MenuWaits&) {}
}

struct Draw {
  std::size_t Bytes = 0, Writes = 0;
};

Draw DrawOnTerminal(std::string_view keys) {
  CountingSink sink;
  TerminalScreen screen(80, 25, TerminalCapabilities{}, sink);
  ScriptedKeyboard keyboard(keys, &sink);
  MemoryPlatform rest;
  Platform platform = rest.Get();
  platform.Display = &screen;
  platform.Keys = &keyboard;
  RunMenu(platform, &sink);
  return {sink.Bytes, sink.Writes};
}

struct MenuFigures {
  std::size_t Characters = 0, NonBlank = 0;
  Draw First, Again;
};

MenuFigures MeasureMenu() {
  // The characters the menu shows, as redirected output carries them.
  MemoryPlatform text;
  text.OutputIsConsole = false;
  ScriptedKeyboard none("", nullptr);
  Platform platform = text.Get();
  platform.Keys = &none;
  RunMenu(platform, nullptr);

  MenuFigures figures;
  for (char c : text.Output.Bytes) {
    if (c == '\r' || c == '\n') continue;
    ++figures.Characters;
    figures.NonBlank += c != ' ';
  }
  figures.First = DrawOnTerminal("");
  figures.Again = DrawOnTerminal("1\r212\rn\r");
  return figures;
}

// Two full screens of different text, drawn in turn.
std::vector<std::uint8_t> FullScreen(char first) {
  std::vector<std::uint8_t> cells(80 * 25);
  for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = static_cast<std::uint8_t>(first + i % 26);
  return cells;
}

void BM_FullScreenUpdate(benchmark::State& state) {
  CountingSink sink;
  TerminalScreen screen(80, 25, TerminalCapabilities{}, sink);
  const std::vector<std::uint8_t> screens[2] = {FullScreen('a'), FullScreen('A')};
  int which = 0;
  for (auto _ : state) {
    for (int row = 1; row <= 25; ++row) screen.PutCells(row, 1, &screens[which][(row - 1) * 80], 80);
    screen.Flush();
    screen.Release();
    which ^= 1;
  }
  state.counters["bytes_per_update"] =
      benchmark::Counter(static_cast<double>(sink.Bytes) / static_cast<double>(sink.Writes));
}
BENCHMARK(BM_FullScreenUpdate);

void BM_BaselineCellCopy(benchmark::State& state) {
  MemoryDisplay display(80, 25);
  const std::vector<std::uint8_t> screens[2] = {FullScreen('a'), FullScreen('A')};
  int which = 0;
  for (auto _ : state) {
    for (int row = 1; row <= 25; ++row) display.PutCells(row, 1, &screens[which][(row - 1) * 80], 80);
    display.Flush();
    benchmark::DoNotOptimize(display.Cell(25, 80));
    which ^= 1;
  }
}
BENCHMARK(BM_BaselineCellCopy);

// Keeps the time per iteration of each benchmark for the ratio at the end.
class RatioReporter final : public benchmark::ConsoleReporter {
 public:
  using ConsoleReporter::ConsoleReporter;
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const std::string name = run.benchmark_name();
      if (name == "BM_FullScreenUpdate") Update = run.GetAdjustedRealTime();
      if (name == "BM_BaselineCellCopy") Baseline = run.GetAdjustedRealTime();
    }
  }
  double Update = 0, Baseline = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const MenuFigures menu = MeasureMenu();
  auto ratio = [](std::size_t bytes, std::size_t characters) {
    return static_cast<double>(bytes) / static_cast<double>(characters);
  };
  std::printf("menu: %zu characters shown (%zu not blank)\n", menu.Characters, menu.NonBlank);
  std::printf("first draw:  %zu bytes in %zu writes: %.3f bytes per character (%.3f per non-blank); target <= 1.5\n",
              menu.First.Bytes, menu.First.Writes, ratio(menu.First.Bytes, menu.Characters),
              ratio(menu.First.Bytes, menu.NonBlank));
  std::printf("drawn again: %zu bytes in %zu writes: %.3f bytes per character (%.3f per non-blank); target <= 1.5\n",
              menu.Again.Bytes, menu.Again.Writes, ratio(menu.Again.Bytes, menu.Characters),
              ratio(menu.Again.Bytes, menu.NonBlank));

  RatioReporter reporter(ConsoleOptions(argc, argv));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (reporter.Baseline > 0) {
    std::printf("full-screen update: %.1f times the baseline cell copy\n", reporter.Update / reporter.Baseline);
  }
  benchmark::Shutdown();
  return 0;
}
