// Line input costs, each against a baseline run alongside it:
// - reading typed numbers with ScanNumber against the C library's strtod on
//   the same texts;
// - an edit at the start of a long line (the whole rest is drawn again)
//   against one at its end, with the display updates (terminal writes) the
//   line costs.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/input_statement.h"
#include "console/line_editor.h"
#include "console/program_end.h"
#include "platform/pc_keys.h"
#include "tests/support/memory_platform.h"

namespace {

const std::vector<std::string>& NumberTexts() {
  static const std::vector<std::string> texts = {
      "212",
      "-40",
      "3.14159",
      "1E39",
      "2.5E-1",
      "0.1",
      "123456789012345678",
      "1.7976931348623157E308",
      "4.9406564584124654E-324",
      "98.6",
      "0",
      "-2147483648",
      "6.02214076E23",
      "1.0000000000000001111",
  };
  return texts;
}

void StrtodBaseline(benchmark::State& state) {
  for (auto _ : state)
    for (const std::string& text : NumberTexts()) benchmark::DoNotOptimize(std::strtod(text.c_str(), nullptr));
  state.SetItemsProcessed(state.iterations() * static_cast<long>(NumberTexts().size()));
}
BENCHMARK(StrtodBaseline);

void ScanNumbers(benchmark::State& state) {
  for (auto _ : state)
    for (const std::string& text : NumberTexts()) benchmark::DoNotOptimize(ScanNumber(text, 0).Value);
  state.SetItemsProcessed(state.iterations() * static_cast<long>(NumberTexts().size()));
}
BENCHMARK(ScanNumbers);

// One line of 200 characters, then `edits` keys (Home first when `atStart`),
// then Enter.
void EditLongLine(benchmark::State& state, bool atStart) {
  MemoryPlatform machine;
  StartConsole(machine.Get());
  constexpr int Edits = 50;
  long flushes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ClearScreen();
    machine.Keys.Type(std::string(200, 'x'));
    if (atStart) machine.Keys.Press(Key::ExtendedKey(PcKey::Home));
    machine.Keys.Press(Key::ExtendedKey(PcKey::Insert));
    state.ResumeTiming();
    for (int i = 0; i < Edits; ++i) {
      machine.Keys.Press(Key::Character('y'));
      machine.Keys.Press(Key::Character(8));  // Backspace
    }
    machine.Keys.Press(Key::Character(13));
    int before = machine.Display.Flushes;
    benchmark::DoNotOptimize(ReadInputLine(nullptr));
    flushes += machine.Display.Flushes - before;
  }
  // Display updates for the whole line: the typing, the edits and Enter.
  state.counters["updates_per_line"] =
      benchmark::Counter(static_cast<double>(flushes) / static_cast<double>(state.iterations()));
}

void EditAtEndBaseline(benchmark::State& state) { EditLongLine(state, false); }
void EditAtStart(benchmark::State& state) { EditLongLine(state, true); }
BENCHMARK(EditAtEndBaseline);
BENCHMARK(EditAtStart);

}  // namespace

BENCHMARK_MAIN();
