// The software unit against the x87 unit, operation by operation, and
// PowerOf over each unit against the C library's powl, in one run; the
// figures are the ratios of the times per operation.  Built where both units
// exist: the x87 build on x86-64.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/console_options.h"
#include "tests/unit/unit_probe.h"

namespace {

constexpr int Count = 4096;

// Finite values of everyday sizes; for PowerOf positive values from 1/16 to
// 32, each the base of one power and the exponent of the next.
const std::vector<ExtendedParts>& Values(bool forPower) {
  static const auto made = [](bool power) {
    std::mt19937_64 random(power ? 21 : 20);
    std::vector<ExtendedParts> values;
    for (int i = 0; i < Count; ++i) {
      int exponent = power ? static_cast<int>(random() % 9) - 4 : static_cast<int>(random() % 80) - 40;
      values.push_back({!power && random() % 2 == 0, exponent, random() | std::uint64_t{1} << 63});
    }
    return values;
  };
  static const std::vector<ExtendedParts> arithmetic = made(false), power = made(true);
  return forPower ? power : arithmetic;
}

void Chain(benchmark::State& state, const UnitProbe* probe, char operation) {
  const auto& values = Values(operation == 'p');
  for (auto _ : state) benchmark::DoNotOptimize(probe->Chain(operation, values.data(), Count, 1));
  state.SetItemsProcessed(state.iterations() * (Count - 1));
}

void Powl(benchmark::State& state) {
  const auto& parts = Values(true);
  std::vector<long double> values;
  for (const ExtendedParts& p : parts)
    values.push_back(std::ldexp(static_cast<long double>(p.Significand), p.Exponent - 63));
  for (auto _ : state)
    for (int i = 0; i + 1 < Count; ++i) benchmark::DoNotOptimize(powl(values[i], values[i + 1]));
  state.SetItemsProcessed(state.iterations() * (Count - 1));
}

struct Operation {
  char Code;
  const char* Name;
};
constexpr Operation Operations[] = {{'+', "add"},     {'-', "subtract"},     {'*', "multiply"}, {'/', "divide"},
                                    {'c', "compare"}, {'d', "store Double"}, {'p', "PowerOf"}};

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  using ConsoleReporter::ConsoleReporter;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration) Times[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> Times;
};

}  // namespace

int main(int argc, char** argv) {
  InitNumerics();
  for (const Operation& op : Operations) {
    benchmark::RegisterBenchmark((std::string("x87/") + op.Name).c_str(), Chain, &X87Probe, op.Code);
    benchmark::RegisterBenchmark((std::string("soft/") + op.Name).c_str(), Chain, &SoftProbe, op.Code);
  }
  benchmark::RegisterBenchmark("powl", Powl);
  RatioReporter reporter(ConsoleOptions(argc, argv));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  for (const Operation& op : Operations) {
    double x87 = reporter.Times[std::string("x87/") + op.Name], soft = reporter.Times[std::string("soft/") + op.Name];
    if (x87 > 0 && soft > 0) std::printf("%s: software/x87 time ratio %.2f\n", op.Name, soft / x87);
  }
  double powl = reporter.Times["powl"];
  for (const char* unit : {"x87", "soft"}) {
    double power = reporter.Times[std::string(unit) + "/PowerOf"];
    if (powl > 0 && power > 0) std::printf("PowerOf over the %s unit/powl time ratio: %.2f\n", unit, power / powl);
  }
  return 0;
}
