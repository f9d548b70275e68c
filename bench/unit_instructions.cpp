// The operations of the software unit, and of long double for comparison,
// for a count of instructions executed rather than a time: under qemu-user
// a time says little.  scripts/count-instructions runs this program for one
// and for three rounds and divides the difference by the operations done in
// between, so that the start, the loading of the values and the end cancel.
//
//   unit_instructions UNIT OPERATION ROUNDS
//     UNIT       "soft" (the software unit; the build's unit where it is the
//                software one) or "long-double" (the compiler's long double:
//                quad precision in software on 64-bit ARM, the x87 unit on
//                x86-64)
//     OPERATION  + - * / (independent: each value with the next, each result
//                stored), or "copy" for the loop alone
//     ROUNDS     how many times over the 4096 values
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "tests/unit/unit_probe.h"

namespace {

constexpr int Count = 4096;

// The values of soft_unit_bench: everyday sizes of either sign.
std::vector<ExtendedParts> MakeValues() {
  std::mt19937_64 random(20);
  std::vector<ExtendedParts> values;
  for (int i = 0; i < Count; ++i) {
    int exponent = static_cast<int>(random() % 80) - 40;
    values.push_back({random() % 2 == 0, exponent, random() | std::uint64_t{1} << 63});
  }
  return values;
}

long double Results[Count];

template <class Operation>
long double LongDoubleRuns(const std::vector<long double>& values, int rounds, Operation operation) {
  for (int round = 0; round < rounds; ++round)
    for (int i = 0; i + 1 < Count; ++i) Results[i] = operation(values[i], values[i + 1]);
  return Results[Count / 2];
}

// noinline: the loop stays one loop, as soft_unit_bench times it.
[[gnu::noinline]] long double LongDoubles(char operation, int rounds) {
  std::vector<long double> values;
  for (const ExtendedParts& x : MakeValues()) {
    long double magnitude = std::ldexp(static_cast<long double>(x.Significand), x.Exponent - 63);
    values.push_back(x.Negative ? -magnitude : magnitude);
  }
  switch (operation) {
    case '+': return LongDoubleRuns(values, rounds, [](long double a, long double b) { return a + b; });
    case '-': return LongDoubleRuns(values, rounds, [](long double a, long double b) { return a - b; });
    case '*': return LongDoubleRuns(values, rounds, [](long double a, long double b) { return a * b; });
    case '/': return LongDoubleRuns(values, rounds, [](long double a, long double b) { return a / b; });
    default: return LongDoubleRuns(values, rounds, [](long double a, long double) { return a; });
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: unit_instructions soft|long-double +|-|*|/|copy ROUNDS\n");
    return 2;
  }
  InitNumerics();
  const char operation = std::strcmp(argv[2], "copy") == 0 ? '=' : argv[2][0];
  const int rounds = std::atoi(argv[3]);
  if (std::strcmp(argv[1], "long-double") == 0) {
    std::printf("%Lg\n", LongDoubles(operation, rounds));
    return 0;
  }
  const std::vector<ExtendedParts> values = MakeValues();
  SoftProbe.Load(values.data(), Count);
  ExtendedParts result = SoftProbe.Independent(operation, rounds);
  std::printf("%d %llx\n", result.Exponent, static_cast<unsigned long long>(result.Significand));
  return 0;
}
