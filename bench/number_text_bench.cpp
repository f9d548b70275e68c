// The number text of Doubles and Singles against the strongest peers, in one
// run: snprintf, std::to_chars and {fmt} with a compiled format, each asked
// for the same precision (16 significant digits for a Double, 7 for a
// Single).  Four fixed sets, made before any timing: random bit patterns over
// the whole finite range, and the everyday magnitudes the screens print
// (1e-6 to 1e15 for Doubles, 1e-6 to 1e7 for Singles).
//
// Built for the unit of the build: the x87 unit in build/ci, the software
// unit in build/soft.
#include <fmt/compile.h>
#include <fmt/format.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "bench/peer_comparison.h"
#include "console/console.h"
#include "console/number_text.h"

namespace {

constexpr std::size_t SetSize = 4096;

template <class T, class Bits>
std::vector<T> WholeRange(std::uint64_t seed) {
  std::mt19937_64 random(seed);
  std::vector<T> made;
  while (made.size() < SetSize) {
    auto value = std::bit_cast<T>(static_cast<Bits>(random()));
    if (std::isfinite(value)) made.push_back(value);
  }
  return made;
}

template <class T>
std::vector<T> Everyday(std::uint64_t seed, double highestPower) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> exponent(-6, highestPower);
  std::vector<T> made(SetSize);
  for (T& value : made) value = static_cast<T>(std::pow(10.0, exponent(random)));
  return made;
}

const std::vector<Double> DoubleWhole = WholeRange<Double, std::uint64_t>(11);
const std::vector<Double> DoubleEveryday = Everyday<Double>(12, 15);
const std::vector<Single> SingleWhole = WholeRange<Single, std::uint32_t>(13);
const std::vector<Single> SingleEveryday = Everyday<Single>(14, 7);

// Each peer writes one value's text into `out` and returns its length; it is
// called directly, so the compiler may inline it as a user's code would.
template <class T, int (*Peer)(T value, char* out)>
void Format(benchmark::State& state, const std::vector<T>* values) {
  char out[64];
  for (auto _ : state) {
    for (T value : *values) {
      int length = Peer(value, out);
      benchmark::DoNotOptimize(length);
      benchmark::DoNotOptimize(out);
    }
  }
  peer_comparison::ItemsPerIteration(state, values->size());
}

// Ours: the text is made in place in the NumberText returned.
template <class T>
void FormatNumberOf(benchmark::State& state, const std::vector<T>* values) {
  for (auto _ : state) {
    for (T value : *values) {
      NumberText text = FormatNumber(value);
      benchmark::DoNotOptimize(text);
    }
  }
  peer_comparison::ItemsPerIteration(state, values->size());
}

int Snprintf16(Double value, char* out) { return std::snprintf(out, 64, "%.16g", value); }
int ToChars16(Double value, char* out) {
  return static_cast<int>(std::to_chars(out, out + 64, value, std::chars_format::general, 16).ptr - out);
}
int Fmt16(Double value, char* out) {
  return static_cast<int>(fmt::format_to(out, FMT_COMPILE("{:.16g}"), value) - out);
}

int Snprintf7(Single value, char* out) { return std::snprintf(out, 64, "%.7g", static_cast<double>(value)); }
int ToChars7(Single value, char* out) {
  return static_cast<int>(std::to_chars(out, out + 64, value, std::chars_format::general, 7).ptr - out);
}
int Fmt7(Single value, char* out) { return static_cast<int>(fmt::format_to(out, FMT_COMPILE("{:.7g}"), value) - out); }

template <class T, int (*SnprintfPeer)(T, char*), int (*ToCharsPeer)(T, char*), int (*FmtPeer)(T, char*)>
void RegisterSet(const char* set, const std::vector<T>* values) {
  std::string name(set);
  benchmark::RegisterBenchmark((name + "/FormatNumber").c_str(), FormatNumberOf<T>, values);
  benchmark::RegisterBenchmark((name + "/snprintf").c_str(), Format<T, SnprintfPeer>, values);
  benchmark::RegisterBenchmark((name + "/to_chars").c_str(), Format<T, ToCharsPeer>, values);
  benchmark::RegisterBenchmark((name + "/fmt compiled").c_str(), Format<T, FmtPeer>, values);
}

}  // namespace

int main(int argc, char** argv) {
  InitNumerics();
  RegisterSet<Double, Snprintf16, ToChars16, Fmt16>("Double whole range", &DoubleWhole);
  RegisterSet<Double, Snprintf16, ToChars16, Fmt16>("Double everyday", &DoubleEveryday);
  RegisterSet<Single, Snprintf7, ToChars7, Fmt7>("Single whole range", &SingleWhole);
  RegisterSet<Single, Snprintf7, ToChars7, Fmt7>("Single everyday", &SingleEveryday);
  return peer_comparison::RunComparisons(
      argc, argv, "FormatNumber", QUORB_EXTENDED_SOFTWARE ? "number text, software unit" : "number text, x87 unit");
}
