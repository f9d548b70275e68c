// What drawing costs on a terminal.
//
// Bytes: the menu drawn through the console layer onto the terminal display
// (clear screen, title, empty line, nine menu lines, "? "), counted against
// the characters it shows.  Target: at most 1.5 bytes per character.  Two
// cases: the first draw on a terminal in an unknown state, and the menu drawn
// again over a calculation screen, as after every return to the menu.
//
// Time: one update that changes every cell of the screen, against a baseline
// that only copies the same cells into the in-memory display.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "platform/terminal_screen.h"
#include "tests/support/memory_platform.h"

namespace {

class CountingSink final : public ByteSink {
 public:
  void Send(const char*, std::size_t count) override {
    Bytes += count;
    ++Writes;
  }
  std::size_t Bytes = 0;
  std::size_t Writes = 0;
};

constexpr std::string_view MenuLines[] = {
    "                        Quorbinette V1.02",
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

void DrawMenu() {
  ClearScreen();
  for (std::string_view line : MenuLines) PrintString(line, LineEnd);
  WriteChar('?');
  WriteChar(' ');
}

// A calculation screen, to draw the menu over.
void DrawCalculation() {
  ClearScreen();
  PrintString("What will the Fahrenheit temperature be? 212", LineEnd);
  PrintString("The Celsius temperature would then be: 100 ", LineEnd);
  PrintString("Do another calculation? (Y/N)? n", LineEnd);
}

struct MenuFigures {
  std::size_t Characters = 0, NonBlank = 0;
  std::size_t FirstBytes = 0, FirstWrites = 0;
  std::size_t AgainBytes = 0, AgainWrites = 0;
};

MenuFigures MeasureMenu() {
  static CountingSink sink;
  static TerminalScreen screen(80, 25, TerminalKind::Standard, sink);
  static MemoryPlatform rest;
  Platform platform = rest.Get();
  platform.Display = &screen;
  StartConsole(platform);

  MenuFigures figures;
  for (std::string_view line : MenuLines) {
    figures.Characters += line.size();
    for (char c : line) figures.NonBlank += c != ' ';
  }
  figures.Characters += 2;  // "? "
  figures.NonBlank += 1;

  sink.Bytes = sink.Writes = 0;
  DrawMenu();
  figures.FirstBytes = sink.Bytes;
  figures.FirstWrites = sink.Writes;

  DrawCalculation();
  sink.Bytes = sink.Writes = 0;
  DrawMenu();
  figures.AgainBytes = sink.Bytes;
  figures.AgainWrites = sink.Writes;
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
  TerminalScreen screen(80, 25, TerminalKind::Standard, sink);
  const std::vector<std::uint8_t> screens[2] = {FullScreen('a'), FullScreen('A')};
  int which = 0;
  for (auto _ : state) {
    for (int row = 1; row <= 25; ++row) screen.PutCells(row, 1, &screens[which][(row - 1) * 80], 80);
    screen.Flush();
    which ^= 1;
  }
  state.counters["bytes_per_update"] = benchmark::Counter(static_cast<double>(sink.Bytes) / static_cast<double>(sink.Writes));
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
              menu.FirstBytes, menu.FirstWrites, ratio(menu.FirstBytes, menu.Characters),
              ratio(menu.FirstBytes, menu.NonBlank));
  std::printf("drawn again: %zu bytes in %zu writes: %.3f bytes per character (%.3f per non-blank); target <= 1.5\n",
              menu.AgainBytes, menu.AgainWrites, ratio(menu.AgainBytes, menu.Characters),
              ratio(menu.AgainBytes, menu.NonBlank));

  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (reporter.Baseline > 0) {
    std::printf("full-screen update: %.1f times the baseline cell copy\n", reporter.Update / reporter.Baseline);
  }
  benchmark::Shutdown();
  return 0;
}
