// The software unit operation by operation against the x87 unit (where the
// build has both), against __float128 (the compiler's quad precision in
// software) and against MPFR at 64 bits, in one run.  Every value is made
// into each one's own format before any timing; the timed loops do nothing
// but the operations:
//   - independent: each value with the next, each result stored;
//   - dependent: each result the left operand of the next operation, so
//     that every operation waits for the one before.
// The x87 unit and the software unit also compare on CompareReal, the store
// to Double and PowerOf.
#include <mpfr.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bench/peer_comparison.h"
#include "tests/unit/unit_probe.h"

// The one function of libquadmath used here, declared here rather than
// through its header, which only GCC's own include folder holds.
extern "C" __float128 scalbnq(__float128 x, int n);

namespace {

constexpr int Count = 4096;

// Finite values of everyday sizes, of either sign; for PowerOf positive
// values from 1/16 to 32, each the base of one power and the exponent of the
// next.
std::vector<ExtendedParts> MakeValues(bool forPower) {
  std::mt19937_64 random(forPower ? 21 : 20);
  std::vector<ExtendedParts> values;
  for (int i = 0; i < Count; ++i) {
    int exponent = forPower ? static_cast<int>(random() % 9) - 4 : static_cast<int>(random() % 80) - 40;
    values.push_back({!forPower && random() % 2 == 0, exponent, random() | std::uint64_t{1} << 63});
  }
  return values;
}
const std::vector<ExtendedParts> ArithmeticValues = MakeValues(false);
const std::vector<ExtendedParts> PowerValues = MakeValues(true);

struct Operation {
  char Code;
  const char* Name;
  bool Peers;      // __float128 and MPFR have it too
  bool Dependent;  // also timed as a chain
};
constexpr Operation Operations[] = {
    {'+', "add", true, true},      {'-', "subtract", true, true},  {'*', "multiply", true, true},
    {'/', "divide", true, true},   {'c', "compare", false, false}, {'d', "store Double", false, false},
    {'p', "PowerOf", false, true},
};

void Unit(benchmark::State& state, const UnitProbe* probe, char operation, bool dependent) {
  const auto& values = operation == 'p' ? PowerValues : ArithmeticValues;
  probe->Load(values.data(), Count);
  for (auto _ : state)
    benchmark::DoNotOptimize(dependent ? probe->Dependent(operation, 1) : probe->Independent(operation, 1));
  peer_comparison::ItemsPerIteration(state, Count - 1);
}

// ---------------------------------------------------------------------------
// __float128: every value exactly (64 significant bits fit in 113).

__float128 Quad(ExtendedParts x) {
  __float128 magnitude = scalbnq(static_cast<__float128>(x.Significand), x.Exponent - 63);
  return x.Negative ? -magnitude : magnitude;
}

template <char Code>
__float128 QuadOperation(__float128 a, __float128 b) {
  if constexpr (Code == '+') return a + b;
  if constexpr (Code == '-') return a - b;
  if constexpr (Code == '*') return a * b;
  return a / b;
}

template <char Code>
void QuadRuns(benchmark::State& state, bool dependent) {
  std::vector<__float128> values, results(Count);
  for (const ExtendedParts& x : ArithmeticValues) values.push_back(Quad(x));
  for (auto _ : state) {
    if (dependent) {
      __float128 x = values[0];
      for (int i = 1; i < Count; ++i) x = QuadOperation<Code>(x, values[i]);
      benchmark::DoNotOptimize(x);
    } else {
      for (int i = 0; i + 1 < Count; ++i) results[i] = QuadOperation<Code>(values[i], values[i + 1]);
      benchmark::DoNotOptimize(results.data());
      benchmark::ClobberMemory();
    }
  }
  peer_comparison::ItemsPerIteration(state, Count - 1);
}

// ---------------------------------------------------------------------------
// MPFR with 64-bit significands, rounding to nearest: every value exactly.

constexpr mpfr_prec_t Precision = 64;

class MpfrValues {
 public:
  explicit MpfrValues(std::size_t count) : Values(count) {
    for (__mpfr_struct& value : Values) mpfr_init2(&value, Precision);
  }
  ~MpfrValues() {
    for (__mpfr_struct& value : Values) mpfr_clear(&value);
  }
  MpfrValues(const MpfrValues&) = delete;
  MpfrValues& operator=(const MpfrValues&) = delete;
  mpfr_ptr operator[](std::size_t i) { return &Values[i]; }

 private:
  std::vector<__mpfr_struct> Values;
};

void SetMpfr(mpfr_ptr target, ExtendedParts x) {
  mpfr_set_ui_2exp(target, x.Significand, x.Exponent - 63, MPFR_RNDN);  // unsigned long: 64 bits
  if (x.Negative) mpfr_neg(target, target, MPFR_RNDN);
}

using MpfrOperation = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);

MpfrOperation MpfrOf(char code) {
  switch (code) {
    case '+': return mpfr_add;
    case '-': return mpfr_sub;
    case '*': return mpfr_mul;
    default: return mpfr_div;
  }
}

void MpfrRuns(benchmark::State& state, char code, bool dependent) {
  MpfrValues values(Count), results(Count);
  for (int i = 0; i < Count; ++i) SetMpfr(values[i], ArithmeticValues[i]);
  const MpfrOperation operation = MpfrOf(code);
  for (auto _ : state) {
    if (dependent) {
      mpfr_set(results[0], values[0], MPFR_RNDN);
      for (int i = 1; i < Count; ++i) operation(results[0], results[0], values[i], MPFR_RNDN);
    } else {
      for (int i = 0; i + 1 < Count; ++i) operation(results[i], values[i], values[i + 1], MPFR_RNDN);
    }
    benchmark::ClobberMemory();
  }
  peer_comparison::ItemsPerIteration(state, Count - 1);
}

template <char Code>
void RegisterPeers(const std::string& set, bool dependent) {
  benchmark::RegisterBenchmark((set + "/__float128").c_str(), QuadRuns<Code>, dependent);
  benchmark::RegisterBenchmark((set + "/MPFR 64 bits").c_str(), MpfrRuns, Code, dependent);
}

}  // namespace

int main(int argc, char** argv) {
  InitNumerics();
  for (const Operation& op : Operations) {
    for (bool dependent : {false, true}) {
      if (dependent && !op.Dependent) continue;
      std::string set = std::string(op.Name) + (dependent ? ", dependent" : ", independent");
      benchmark::RegisterBenchmark((set + "/software unit").c_str(), Unit, &SoftProbe, op.Code, dependent);
#if !QUORB_EXTENDED_SOFTWARE
      benchmark::RegisterBenchmark((set + "/x87 unit").c_str(), Unit, &X87Probe, op.Code, dependent);
#endif
      if (!op.Peers) continue;
      switch (op.Code) {
        case '+': RegisterPeers<'+'>(set, dependent); break;
        case '-': RegisterPeers<'-'>(set, dependent); break;
        case '*': RegisterPeers<'*'>(set, dependent); break;
        default: RegisterPeers<'/'>(set, dependent); break;
      }
    }
  }
  return peer_comparison::RunComparisons(argc, argv, "software unit", "the software unit against its peers");
}
