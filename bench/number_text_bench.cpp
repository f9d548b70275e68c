// FormatNumber of Doubles against snprintf "%.16g" on the same values, in one
// run; the figures are the ratios of their times.  Two fixed sets: random bit
// patterns over the whole finite range, and the everyday magnitudes the
// screens print (1e-6 to 1e15), where the C library needs no long big-number
// arithmetic.
#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bench/console_options.h"
#include "console/console.h"
#include "console/number_text.h"

namespace {

constexpr std::size_t SetSize = 4096;

const std::vector<Double>& WholeRange() {
  static const std::vector<Double> values = [] {
    std::mt19937_64 random(11);
    std::vector<Double> made;
    while (made.size() < SetSize) {
      auto value = std::bit_cast<Double>(random());
      if (std::isfinite(value)) made.push_back(value);
    }
    return made;
  }();
  return values;
}

const std::vector<Double>& Everyday() {
  static const std::vector<Double> values = [] {
    std::mt19937_64 random(12);
    std::uniform_real_distribution<double> exponent(-6, 15);
    std::vector<Double> made(SetSize);
    for (Double& value : made) value = std::pow(10.0, exponent(random));
    return made;
  }();
  return values;
}

template <const std::vector<Double>& (*Values)()>
void BM_FormatNumber(benchmark::State& state) {
  const auto& values = Values();
  for (auto _ : state) {
    for (Double value : values) {
      NumberText text = FormatNumber(value);
      benchmark::DoNotOptimize(text);
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}

template <const std::vector<Double>& (*Values)()>
void BM_snprintf(benchmark::State& state) {
  const auto& values = Values();
  char text[32];
  for (auto _ : state) {
    for (Double value : values) {
      int length = std::snprintf(text, sizeof text, "%.16g", value);
      benchmark::DoNotOptimize(length);
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}

BENCHMARK(BM_FormatNumber<WholeRange>)->Name("BM_FormatNumber/WholeRange");
BENCHMARK(BM_snprintf<WholeRange>)->Name("BM_snprintf/WholeRange");
BENCHMARK(BM_FormatNumber<Everyday>)->Name("BM_FormatNumber/Everyday");
BENCHMARK(BM_snprintf<Everyday>)->Name("BM_snprintf/Everyday");

// Keeps the time per iteration of each run while the console reporter prints.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  using ConsoleReporter::ConsoleReporter;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      std::string name = run.benchmark_name();
      double perIteration = run.GetAdjustedRealTime();
      bool whole = name.find("WholeRange") != std::string::npos;
      (name.starts_with("BM_FormatNumber") ? Ours : Baseline)[whole ? 0 : 1] = perIteration;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  double Ours[2] = {};
  double Baseline[2] = {};
};

}  // namespace

int main(int argc, char** argv) {
  InitNumerics();
  RatioReporter reporter(ConsoleOptions(argc, argv));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const char* sets[2] = {"whole range", "everyday"};
  for (int i = 0; i < 2; ++i) {
    if (reporter.Ours[i] > 0 && reporter.Baseline[i] > 0)
      std::printf("snprintf/FormatNumber time ratio, %s: %.2f\n", sets[i], reporter.Baseline[i] / reporter.Ours[i]);
  }
  return 0;
}
