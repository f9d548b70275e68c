// Reading typed numbers: ScanNumber against strtod and std::from_chars on
// the same texts, in one run.  Three fixed sets, made before any timing:
//   - typed: what the screens are given, whole numbers of up to four digits
//     and short decimals (212, -40, 98.6, 3.25);
//   - everyday: 1 to 15 significant digits with the point anywhere, a third
//     of them with an exponent of at most 20 in magnitude;
//   - %.17g: random Doubles over the whole finite range as "%.17g" writes
//     them.
//
// Built for the unit of the build: the x87 unit in build/ci, the software
// unit in build/soft.
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/peer_comparison.h"
#include "console/console.h"
#include "console/input_statement.h"

namespace {

constexpr std::size_t SetSize = 4096;

std::string Digits(std::mt19937_64& random, int count) {
  std::string digits(1, static_cast<char>('1' + random() % 9));
  while (static_cast<int>(digits.size()) < count) digits += static_cast<char>('0' + random() % 10);
  return digits;
}

std::vector<std::string> Typed() {
  std::mt19937_64 random(31);
  std::vector<std::string> texts;
  while (texts.size() < SetSize) {
    std::string text = random() % 4 == 0 ? "-" : "";
    text += Digits(random, 1 + static_cast<int>(random() % 4));
    if (random() % 2 == 0) text += "." + std::to_string(random() % 100);
    texts.push_back(text);
  }
  return texts;
}

std::vector<std::string> Everyday() {
  std::mt19937_64 random(32);
  std::vector<std::string> texts;
  while (texts.size() < SetSize) {
    int count = 1 + static_cast<int>(random() % 15);
    std::string digits = Digits(random, count);
    std::size_t point = random() % (digits.size() + 1);
    std::string text = random() % 4 == 0 ? "-" : "";
    text += digits.substr(0, point);
    if (point < digits.size()) text += "." + digits.substr(point);
    if (random() % 3 == 0) text += "e" + std::to_string(static_cast<int>(random() % 41) - 20);
    texts.push_back(text);
  }
  return texts;
}

std::vector<std::string> Printed() {
  std::mt19937_64 random(33);
  std::vector<std::string> texts;
  while (texts.size() < SetSize) {
    auto value = std::bit_cast<double>(random());
    if (!std::isfinite(value)) continue;
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    texts.emplace_back(text);
  }
  return texts;
}

const std::vector<std::string> TypedTexts = Typed();
const std::vector<std::string> EverydayTexts = Everyday();
const std::vector<std::string> PrintedTexts = Printed();

void ScanNumberOf(benchmark::State& state, const std::vector<std::string>* texts) {
  for (auto _ : state) {
    for (const std::string& text : *texts) {
      ScannedNumber number = ScanNumber(text, 0);
      benchmark::DoNotOptimize(number.Value);
      benchmark::DoNotOptimize(number.End);
    }
  }
  peer_comparison::ItemsPerIteration(state, texts->size());
}

void Strtod(benchmark::State& state, const std::vector<std::string>* texts) {
  for (auto _ : state) {
    for (const std::string& text : *texts) {
      char* end = nullptr;
      double value = std::strtod(text.c_str(), &end);
      benchmark::DoNotOptimize(value);
      benchmark::DoNotOptimize(end);
    }
  }
  peer_comparison::ItemsPerIteration(state, texts->size());
}

void FromChars(benchmark::State& state, const std::vector<std::string>* texts) {
  for (auto _ : state) {
    for (const std::string& text : *texts) {
      double value = 0;
      std::from_chars_result result = std::from_chars(text.data(), text.data() + text.size(), value);
      benchmark::DoNotOptimize(value);
      benchmark::DoNotOptimize(result.ptr);
    }
  }
  peer_comparison::ItemsPerIteration(state, texts->size());
}

void RegisterSet(const std::string& set, const std::vector<std::string>* texts) {
  benchmark::RegisterBenchmark((set + "/ScanNumber").c_str(), ScanNumberOf, texts);
  benchmark::RegisterBenchmark((set + "/strtod").c_str(), Strtod, texts);
  benchmark::RegisterBenchmark((set + "/from_chars").c_str(), FromChars, texts);
}

}  // namespace

int main(int argc, char** argv) {
  InitNumerics();
  RegisterSet("typed texts", &TypedTexts);
  RegisterSet("everyday texts", &EverydayTexts);
  RegisterSet("%.17g texts", &PrintedTexts);
  return peer_comparison::RunComparisons(
      argc, argv, "ScanNumber", QUORB_EXTENDED_SOFTWARE ? "ScanNumber, software unit" : "ScanNumber, x87 unit");
}
