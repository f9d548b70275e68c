// The colours of a benchmark's own console reporter as --benchmark_color asks:
// Google Benchmark applies the flag only to the reporter it makes itself, and
// a benchmark that reports ratios makes its own, which would otherwise colour
// every line, into a pipe or a file too.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <string_view>

// Read before benchmark::Initialize, which takes the flag out of argv.
// "auto" (or no flag) colours only a terminal.
inline benchmark::ConsoleReporter::OutputOptions ConsoleOptions(int argc, char** argv) {
  bool colour = isatty(STDOUT_FILENO) != 0;
  constexpr std::string_view Flag = "--benchmark_color=";
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (!argument.starts_with(Flag)) continue;
    const std::string_view value = argument.substr(Flag.size());
    if (value != "auto") colour = value == "true" || value == "yes" || value == "1";
  }
  return colour ? benchmark::ConsoleReporter::OO_ColorTabular : benchmark::ConsoleReporter::OO_Tabular;
}
