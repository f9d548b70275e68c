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

template <class Operation>
ExtendedParts IndependentRuns(Operation operation, int rounds) {
  for (int round = 0; round < rounds; ++round)
    for (int i = 0; i + 1 < LoadedCount; ++i) Results[i] = operation(Loaded[i], Loaded[i + 1]);
  return Decompose(Results[LoadedCount / 2]);
}

template <class Operation>
ExtendedParts DependentRuns(Operation operation, int rounds) {
  Extended x = Loaded[0];
  for (int round = 0; round < rounds; ++round)
    for (int i = 1; i < LoadedCount; ++i) x = operation(x, Loaded[i]);
  return Decompose(x);
}

ExtendedParts Independent(char operation, int rounds) {
  switch (operation) {
    case '+': return IndependentRuns([](Extended a, Extended b) { return a + b; }, rounds);
    case '-': return IndependentRuns([](Extended a, Extended b) { return a - b; }, rounds);
    case '*': return IndependentRuns([](Extended a, Extended b) { return a * b; }, rounds);
    case '/': return IndependentRuns([](Extended a, Extended b) { return a / b; }, rounds);
    case 'p': return IndependentRuns([](Extended a, Extended b) { return PowerOf(a, b); }, rounds);
    case 'c': return IndependentRuns([](Extended a, Extended b) { return Extended(Long{CompareReal(a, b)}); }, rounds);
    case 'd': return IndependentRuns([](Extended a, Extended) { return Extended(StoreRounded<Double>(a)); }, rounds);
    default: return IndependentRuns([](Extended a, Extended) { return a; }, rounds);  // the loop alone
  }
}

// PowerOf's chain: each power waits for the one before through its exponent.
ExtendedParts DependentPowers(int rounds) {
  Extended r = Loaded[0];
  for (int round = 0; round < rounds; ++round)
    for (int i = 0; i + 1 < LoadedCount; ++i) r = PowerOf(Loaded[i], Loaded[i + 1] + (r - r));
  return Decompose(r);
}

ExtendedParts Dependent(char operation, int rounds) {
  switch (operation) {
    case '+': return DependentRuns([](Extended a, Extended b) { return a + b; }, rounds);
    case '-': return DependentRuns([](Extended a, Extended b) { return a - b; }, rounds);
    case '*': return DependentRuns([](Extended a, Extended b) { return a * b; }, rounds);
    case '/': return DependentRuns([](Extended a, Extended b) { return a / b; }, rounds);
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
