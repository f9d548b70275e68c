// The numeric model of one unit, reached through the parts of values, so that
// a test or a benchmark can hold the model over the x87 unit and the model
// over the software unit side by side (tests/unit/unit_probe.cpp is built
// once for each).
#pragma once

#include <cstdint>

#include "numeric/numeric.h"

struct Outcome {
  ExtendedParts Value;  // an Extended result
  std::uint64_t Bits;   // a Single's or Double's bits, or a Long
  ErrorNumber Error;    // 0 for none
};

struct UnitProbe {
  Outcome (*Operate)(char operation, ExtendedParts a, ExtendedParts b);  // '+', '-', '*' or '/'
  ExtendedParts (*Negate)(ExtendedParts x);
  Ordering (*Compare)(ExtendedParts a, ExtendedParts b);
  Outcome (*StoreSingle)(ExtendedParts x);
  Outcome (*StoreDouble)(ExtendedParts x);
  Outcome (*ToLong)(ExtendedParts x);
  ExtendedParts (*WidenSingle)(Single value);
  ExtendedParts (*WidenDouble)(Double value);
  ExtendedParts (*WidenLong)(Long value);
  ExtendedParts (*PowerOfTen)(int digit, int position, bool reciprocal);
  ExtendedParts (*Scale)(ExtendedParts x, int p);
  Outcome (*Power)(ExtendedParts base, ExtendedParts exponent);
  // For the benchmarks: `rounds` times, each of the first `count` (at most
  // 4096) values with the next by `operation` ('+', '-', '*', '/', 'p' for
  // PowerOf, 'c' for CompareReal, 'd' for StoreRounded to Double of the first),
  // each result stored.  Returns one of the results.
  ExtendedParts (*Chain)(char operation, const ExtendedParts* values, int count, int rounds);
};

extern const UnitProbe X87Probe;
extern const UnitProbe SoftProbe;
