// Ratios against peers measured in the same run.  Each benchmark is named
// "SET/WHO" and handles a fixed number of items per iteration (ItemsPerIteration);
// every repetition of every benchmark is run in a random interleaved order,
// so that a slow moment of the machine falls on all of them alike, and the
// time per item of each repetition is kept.  At the end, for each SET, the
// ratio of ours to each peer is printed for the medians and for the minima
// of those times (below 1: ours is faster).
//
// The defaults (ten repetitions of at least 0.05 s each, interleaved) are
// added unless the command line sets them; --benchmark_filter and the other
// flags of Google Benchmark work as usual.
#pragma once

#include <benchmark/benchmark.h>

#include "bench/console_options.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace peer_comparison {

// Sets the count the per-item times are computed from.
inline void ItemsPerIteration(benchmark::State& state, std::size_t items) {
  state.counters["items_per_iteration"] = static_cast<double>(items);
}

struct Times {
  std::vector<double> Nanoseconds;  // per item, one for each repetition
  double Median() const {
    std::vector<double> sorted = Nanoseconds;
    std::sort(sorted.begin(), sorted.end());
    std::size_t n = sorted.size();
    return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
  }
  double Minimum() const { return *std::min_element(Nanoseconds.begin(), Nanoseconds.end()); }
};

// Keeps every repetition's time per item, prints only the aggregates.
class Collector : public benchmark::ConsoleReporter {
 public:
  using ConsoleReporter::ConsoleReporter;
  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> shown;
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate) {
        if (run.aggregate_name == "median") shown.push_back(run);
        continue;
      }
      auto items = run.counters.find("items_per_iteration");
      if (run.error_occurred || items == run.counters.end() || run.iterations == 0) continue;
      double perItem = run.real_accumulated_time * 1e9 / static_cast<double>(run.iterations) / items->second.value;
      ByName[run.benchmark_name()].Nanoseconds.push_back(perItem);
    }
    if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
  }
  std::map<std::string, Times> ByName;
};

// The flags with the defaults added where the caller gave none.
class Arguments {
 public:
  Arguments(int argc, char** argv) {
    for (int i = 0; i < argc; ++i) Kept.emplace_back(argv[i]);
    Default(argc, argv, "--benchmark_repetitions=", "10");
    Default(argc, argv, "--benchmark_enable_random_interleaving=", "true");
    Default(argc, argv, "--benchmark_min_time=", "0.05");
    for (std::string& argument : Kept) Pointers.push_back(argument.data());
    Count = static_cast<int>(Pointers.size());
  }
  int Count = 0;
  std::vector<char*> Pointers;

 private:
  void Default(int argc, char** argv, const char* flag, const char* value) {
    for (int i = 1; i < argc; ++i)
      if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0) return;
    Kept.push_back(std::string(flag) + value);
  }
  std::vector<std::string> Kept;
};

// Runs what is registered, then prints for each SET the ratio of `ours` to
// every other WHO of that set.  `heading` names the unit the build uses.
inline int RunComparisons(int argc, char** argv, std::string_view ours, std::string_view heading) {
  Arguments arguments(argc, argv);
  Collector collector(ConsoleOptions(argc, argv));
  benchmark::Initialize(&arguments.Count, arguments.Pointers.data());
  benchmark::RunSpecifiedBenchmarks(&collector);
  benchmark::Shutdown();
  std::printf("\n%.*s: time per item, ours against each peer (ratio below 1: ours is faster)\n",
              static_cast<int>(heading.size()), heading.data());
  std::printf("%-44s %10s %10s %8s %8s\n", "set / peer", "ours ns", "peer ns", "median", "min");
  for (const auto& [name, peer] : collector.ByName) {
    std::size_t slash = name.rfind('/');
    if (slash == std::string::npos || std::string_view(name).substr(slash + 1) == ours) continue;
    auto found = collector.ByName.find(name.substr(0, slash + 1) + std::string(ours));
    if (found == collector.ByName.end()) continue;
    const Times& mine = found->second;
    std::printf("%-44s %10.2f %10.2f %8.2f %8.2f\n", name.c_str(), mine.Median(), peer.Median(),
                mine.Median() / peer.Median(), mine.Minimum() / peer.Minimum());
  }
  return 0;
}

}  // namespace peer_comparison
