// The numeric model of one unit, reached through the parts of values, so that
// a test or a benchmark can hold the model over the x87 unit and the model
// over the software unit side by side (tests/unit/unit_probe.cpp is built
// once for each).
#pragma once

#include <cstdint>

#include "numeric/numeric.h"
#include "numeric/run_time_error.h"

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
  // For the benchmarks: Load makes `count` values (at most 4096) into the
  // unit's own format, outside any timing.  Independent then applies
  // `operation` ('+', '-', '*', '/', 'p' for PowerOf, 'c' for CompareReal,
  // 'd' for StoreRounded to Double of the first, '=' for a copy of the
  // first: the loop alone) `rounds` times to each loaded
  // value and the next, each result stored; Dependent chains the operations,
  // each result the left operand of the next ('+', '-', '*', '/'), or for 'p'
  // the next power's exponent plus (r - r), so that each waits for the one
  // before.  Each returns one of the results.
  void (*Load)(const ExtendedParts* values, int count);
  ExtendedParts (*Independent)(char operation, int rounds);
  ExtendedParts (*Dependent)(char operation, int rounds);
};

extern const UnitProbe X87Probe;
extern const UnitProbe SoftProbe;
