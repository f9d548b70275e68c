// A UnitProbe over the model this file is built with: X87Probe in the
// ordinary x86-64 build, SoftProbe when built with QUORB_SOFT_EXTENDED.
#include "tests/unit/unit_probe.h"

#include <cstring>
#include <limits>

#include "tests/unit/raised_error.h"

namespace {

constexpr int ChainLength = 4096;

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

ExtendedParts Chain(char operation, const ExtendedParts* values, int count, int rounds) {
  // The values are made once, outside the timed loop; each result is stored.
  static Extended made[ChainLength];
  static Extended results[ChainLength];
  if (count > ChainLength) count = ChainLength;
  for (int i = 0; i < count; ++i) made[i] = FromParts(values[i]);
  for (int round = 0; round < rounds; ++round) {
    for (int i = 0; i + 1 < count; ++i) {
      Extended a = made[i], b = made[i + 1];
      switch (operation) {
        case '+': results[i] = a + b; break;
        case '-': results[i] = a - b; break;
        case '*': results[i] = a * b; break;
        case '/': results[i] = a / b; break;
        case 'p': results[i] = PowerOf(a, b); break;
        case 'c': results[i] = Extended(Long{CompareReal(a, b)}); break;
        default: results[i] = Extended(StoreRounded<Double>(a)); break;
      }
    }
  }
  return Decompose(results[count / 2]);
}

}  // namespace

#if QUORB_EXTENDED_SOFTWARE
extern const UnitProbe SoftProbe =
#else
extern const UnitProbe X87Probe =
#endif
    {Operate,     Negate,    Compare,    StoreSingle, StoreDouble, ToLong, WidenSingle,
     WidenDouble, WidenLong, PowerOfTen, Scale,       Power,       Chain};
