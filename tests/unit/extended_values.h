// Extended values for the tests, written without the representation: widened
// Doubles and whole numbers times powers of two, compared and printed by
// their parts.
#pragma once

#include <cstdint>
#include <cstdio>
#include <limits>
#include <ostream>

#include "numeric/numeric.h"

// A value that the optimiser cannot see through (it passes through memory
// that an empty asm statement may have changed), so that no expression of a
// test is folded at compile time, by g++ or clang.
inline Extended Opaque(Extended x) {
  asm volatile("" : "+m"(x));
  return x;
}

inline Extended X(Double value) { return Opaque(Extended(value)); }
inline Extended TwoTo(int power) { return Opaque(MakeExtended(1, power)); }

inline const Extended Infinity = Extended(std::numeric_limits<Double>::infinity());
inline const Extended NaN = Extended(std::numeric_limits<Double>::quiet_NaN());
inline const Extended LargestExtended = MakeExtended(UINT64_MAX, 16383 - 63);
inline const Extended SmallestSubnormal = MakeExtended(1, -16445);

inline void PrintTo(const ExtendedParts& parts, std::ostream* out) {
  char text[48];
  std::snprintf(text, sizeof text, "%c0x%016llX*2^%d", parts.Negative ? '-' : '+',
                static_cast<unsigned long long>(parts.Significand), parts.Exponent - 63);
  *out << text;
}
inline void PrintTo(const Extended& x, std::ostream* out) { PrintTo(Decompose(x), out); }
