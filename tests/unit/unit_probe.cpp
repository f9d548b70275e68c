// A UnitProbe over the model this file is built with: X87Probe in the
// ordinary x86-64 build, SoftProbe when built with QUORB_SOFT_EXTENDED.
#include "tests/unit/unit_probe.h"

#include <cstring>
#include <limits>

#include "tests/unit/raised_error.h"

namespace {

constexpr int BenchmarkValues = 4096;

Extended FromParts(ExtendedParts parts) {
  Extended magnitude;
  if (parts.Exponent == 16384) {
    bool nan = (parts.Significand << 1) != 0;
    magnitude = Extended(nan ? std::numeric_limits<Double>::quiet_NaN() : std::numeric_limits<Double>::infinity());
  } else {
    magnitude = MakeExtended(parts.Significand, parts.Exponent - 63);
  }
  return parts.Negative ? -magnitude : magnitude;
}

template <class T>
std::uint64_t BitsOf(T value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof value);
  return bits;
}

Outcome Operate(char operation, ExtendedParts a, ExtendedParts b) {
  Extended result;
  ErrorNumber error = ErrorRaisedBy([&] {
    Extended x = FromParts(a), y = FromParts(b);
    switch (operation) {
      case '+': result = x + y; break;
      case '-': result = x - y; break;
      case '*': result = x * y; break;
      default: result = x / y; break;
    }
  });
  return {Decompose(result), 0, error};
}

ExtendedParts Negate(ExtendedParts x) { return Decompose(-FromParts(x)); }
Ordering Compare(ExtendedParts a, ExtendedParts b) { return CompareReal(FromParts(a), FromParts(b)); }

Outcome StoreSingle(ExtendedParts x) {
  Single result = 0;
  ErrorNumber error = ErrorRaisedBy([&] { result = StoreRounded<Single>(FromParts(x)); });
  return {{}, BitsOf(result), error};
}

Outcome StoreDouble(ExtendedParts x) {
  Double result = 0;
  ErrorNumber error = ErrorRaisedBy([&] { result = StoreRounded<Double>(FromParts(x)); });
  return {{}, BitsOf(result), error};
}

Outcome ToLong(ExtendedParts x) {
  Long result = 0;
  ErrorNumber error = ErrorRaisedBy([&] { result = RealToLong(FromParts(x)); });
  return {{}, static_cast<std::uint32_t>(result), error};
}

ExtendedParts WidenSingle(Single value) { return Decompose(Extended(value)); }
ExtendedParts WidenDouble(Double value) { return Decompose(Extended(value)); }
ExtendedParts WidenLong(Long value) { return Decompose(LongToReal(value)); }

ExtendedParts PowerOfTen(int digit, int position, bool reciprocal) {
  return Decompose(PowerOfTenEntry(digit, position, reciprocal));
}

ExtendedParts Scale(ExtendedParts x, int p) { return Decompose(ScaleByPowerOfTen(FromParts(x), p)); }

Outcome Power(ExtendedParts base, ExtendedParts exponent) {
  Extended result;
  ErrorNumber error = ErrorRaisedBy([&] { result = PowerOf(FromParts(base), FromParts(exponent)); });
  return {Decompose(result), 0, error};
}

// The benchmarks' values, made once by Load, and the results of the
// independent runs.
Extended Loaded[BenchmarkValues];
Extended Results[BenchmarkValues];
int LoadedCount = 0;

void Load(const ExtendedParts* values, int count) {
  LoadedCount = count < BenchmarkValues ? count : BenchmarkValues;
  for (int i = 0; i < LoadedCount; ++i) Loaded[i] = FromParts(values[i]);
}

// One operation of the benchmarks, written where the loop is, as the
// program's own code has its operations.
template <char Code>
[[gnu::always_inline]] inline Extended Apply(Extended a, Extended b) {
  if constexpr (Code == '+') return a + b;
  if constexpr (Code == '-') return a - b;
  if constexpr (Code == '*') return a * b;
  if constexpr (Code == '/') return a / b;
  if constexpr (Code == 'p') return PowerOf(a, b);
  if constexpr (Code == 'c') return Extended(Long{CompareReal(a, b)});
  if constexpr (Code == 'd') return Extended(StoreRounded<Double>(a));
  if constexpr (Code == '=') return a;  // the loop alone
}

template <char Code>
ExtendedParts IndependentRuns(int rounds) {
  for (int round = 0; round < rounds; ++round)
    for (int i = 0; i + 1 < LoadedCount; ++i) Results[i] = Apply<Code>(Loaded[i], Loaded[i + 1]);
  return Decompose(Results[LoadedCount / 2]);
}

// The parts of a chain's last result, taken out of line: reading the parts
// needs the value in memory, and inlined after a chain on the x87 it would
// keep the chained value in memory all along the loop.
[[gnu::noinline]] ExtendedParts PartsOfResult(Extended x) { return Decompose(x); }

template <char Code>
ExtendedParts DependentRuns(int rounds) {
  Extended x = Loaded[0];
  for (int round = 0; round < rounds; ++round)
    for (int i = 1; i < LoadedCount; ++i) x = Apply<Code>(x, Loaded[i]);
  return PartsOfResult(x);
}

ExtendedParts Independent(char operation, int rounds) {
  switch (operation) {
    case '+': return IndependentRuns<'+'>(rounds);
    case '-': return IndependentRuns<'-'>(rounds);
    case '*': return IndependentRuns<'*'>(rounds);
    case '/': return IndependentRuns<'/'>(rounds);
    case 'p': return IndependentRuns<'p'>(rounds);
    case 'c': return IndependentRuns<'c'>(rounds);
    case 'd': return IndependentRuns<'d'>(rounds);
    default: return IndependentRuns<'='>(rounds);
  }
}

// PowerOf's chain: each power waits for the one before through its exponent.
ExtendedParts DependentPowers(int rounds) {
  Extended r = Loaded[0];
  for (int round = 0; round < rounds; ++round)
    for (int i = 0; i + 1 < LoadedCount; ++i) r = PowerOf(Loaded[i], Loaded[i + 1] + (r - r));
  return PartsOfResult(r);
}

ExtendedParts Dependent(char operation, int rounds) {
  switch (operation) {
    case '+': return DependentRuns<'+'>(rounds);
    case '-': return DependentRuns<'-'>(rounds);
    case '*': return DependentRuns<'*'>(rounds);
    case '/': return DependentRuns<'/'>(rounds);
    default: return DependentPowers(rounds);
  }
}

}  // namespace

#if QUORB_EXTENDED_SOFTWARE
extern const UnitProbe SoftProbe =
#else
extern const UnitProbe X87Probe =
#endif
    {Operate,   Negate,     Compare, StoreSingle, StoreDouble, ToLong,      WidenSingle, WidenDouble,
     WidenLong, PowerOfTen, Scale,   Power,       Load,        Independent, Dependent};
