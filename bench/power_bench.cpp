// PowerOf against the C library's powl on one fixed set of arguments, in one
// run; the figure is the ratio of their times per call.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "bench/console_options.h"
#include "numeric/numeric.h"

namespace {

struct Arguments {
  Extended Base;
  Extended Exponent;
  long double PowlBase;
  long double PowlExponent;
};

// The same value as an Extended (long double is the x87 format here).
Extended FromLongDouble(long double x) {
  int exponent = 0;
  long double fraction = std::frexp(x, &exponent);
  Extended magnitude = MakeExtended(static_cast<std::uint64_t>(std::ldexp(std::fabs(fraction), 64)), exponent - 64);
  return x < 0 ? -magnitude : magnitude;
}

// Positive bases 2^-40..2^40 and exponents -30..30, and a share of the whole
// powers and square roots the screens take; drawn once from a fixed seed.
const std::vector<Arguments>& FixedArguments() {
  static const std::vector<Arguments> arguments = [] {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<long double> logBase(-40, 40);
    std::uniform_real_distribution<long double> exponents(-30, 30);
    std::vector<Arguments> made(4096);
    for (std::size_t i = 0; i < made.size(); ++i) {
      long double base = std::exp2(logBase(random));
      long double exponent = exponents(random);
      if (i % 4 == 1) exponent = 2;
      if (i % 4 == 2) exponent = 0.5L;
      made[i] = {FromLongDouble(base), FromLongDouble(exponent), base, exponent};
    }
    return made;
  }();
  return arguments;
}

void BM_PowerOf(benchmark::State& state) {
  const auto& arguments = FixedArguments();
  for (auto _ : state) {
    for (const Arguments& a : arguments) {
      Extended result = PowerOf(a.Base, a.Exponent);
      benchmark::DoNotOptimize(result);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(arguments.size()));
}

void BM_powl(benchmark::State& state) {
  const auto& arguments = FixedArguments();
  for (auto _ : state) {
    for (const Arguments& a : arguments) {
      long double result = powl(a.PowlBase, a.PowlExponent);
      benchmark::DoNotOptimize(result);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(arguments.size()));
}

BENCHMARK(BM_PowerOf);
BENCHMARK(BM_powl);

// Keeps the time per iteration of each run while the console reporter prints.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  using ConsoleReporter::ConsoleReporter;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      double perIteration = run.GetAdjustedRealTime();
      if (run.benchmark_name().starts_with("BM_PowerOf")) PowerOfTime = perIteration;
      if (run.benchmark_name().starts_with("BM_powl")) PowlTime = perIteration;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  double PowerOfTime = 0;
  double PowlTime = 0;
};

}  // namespace

int main(int argc, char** argv) {
  InitNumerics();
  RatioReporter reporter(ConsoleOptions(argc, argv));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (reporter.PowerOfTime > 0 && reporter.PowlTime > 0)
    std::printf("PowerOf/powl time ratio: %.3f\n", reporter.PowerOfTime / reporter.PowlTime);
  return 0;
}
