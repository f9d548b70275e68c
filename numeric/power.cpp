// PowerOf over the chosen unit.
//
// Method: t = exponent * log2|base| in one step (one rounding of the exact
// product), n = t rounded to the nearest integer, f = t - n (exact,
// |f| <= 0.5), r = (2^|f| - 1) + 1, 1/r for a negative f, and an exact
// scaling of r by 2^n.  The logarithm and the exponential steps are integer
// arithmetic of our own on the parts of the values (numeric/power_steps.h),
// the same code in every build; the other steps are the unit's (FRNDINT and
// FSCALE on the x87 unit), which give the same bits on every unit.  So every
// build gives the same bits for every input.
//
// Accuracy: each of the two steps is formed to better than 2^-116 relative
// and rounded once; measured against MPFR over 400000 arguments each in the
// unit tests (tests/unit/power_steps_test.cpp) and 10 million each in a
// longer run, every result is the correctly rounded one.  t's
// rounding, under half an ulp of t, moves 2^t by up to ln 2 * ulp(t) / 2
// relative: of the order of |t| / 2 ulps of the 64-bit significand; the other
// steps add about one ulp.  Measured against a quad-precision reference over
// 200000 bases 2^-60..2^60 and exponents -50..50, worst for |t| < 1, for
// |t| < 64 and relative to 4 + |t| up to |t| = 3000: 1.49 ulps, 21.9 and 0.66
// (with the x87 unit's FYL2X and F2XM1 they were 1.49, 23.6 and 0.70).  Whole
// powers of small numbers and exact square roots are exact once stored as a
// Double.
//
// Faults: nothing here reads a status of the unit, so the overflow, underflow
// and inexact conditions of the scaling are discarded by construction (there
// are no settings to save and restore); the domain errors and the overflow at
// ScaleLimit are explicit tests.  No step divides by zero or forms a NaN from
// finite operands.
#include <cstdint>

#include "numeric/numeric.h"
#include "numeric/power_steps.h"
#include "numeric/run_time_error.h"

using namespace numeric_detail;

// The model belongs to the namespace of the chosen unit.
inline namespace QUORB_EXTENDED_NAMESPACE {

namespace {

// The bound on |t| beyond which no value is computed.
constexpr Extended ScaleLimit = Extended(32767.5);

// The parts of a value, and a value from parts, inline: the logarithm and
// the exponential steps work on parts.
ExtendedParts Parts(Extended x) { return PartsOf(Access::Of(x)); }
Extended FromStep(ExtendedParts parts) { return Access::Make(FromParts(parts)); }

// A subnormal argument counts as zero: its integer bit is clear.
bool CountsAsZero(Extended x) { return (Parts(x).Significand >> 63) == 0; }

bool IsNegative(Extended x) { return CompareReal(x, Long{0}) == Less; }

// The exponent of a negative base: a whole number with 1 <= |e| < 2^64, read
// from its significand.  Returns false for any other exponent; `odd` is the
// units bit.
bool WholeExponentParity(Extended exponent, bool& odd) {
  ExtendedParts parts = Parts(exponent);
  if (parts.Exponent < 0 || parts.Exponent >= 64) return false;
  int unitsBit = 63 - parts.Exponent;
  std::uint64_t fraction = parts.Significand & ((std::uint64_t{1} << unitsBit) - 1);
  odd = ((parts.Significand >> unitsBit) & 1) != 0;
  return fraction == 0;
}

// 2^t for |t| < ScaleLimit.
Extended TwoTo(Extended t) {
  Extended n = Access::Make(RoundedToWhole(Access::Of(t)));
  Extended f = t - n;
  Extended magnitude = IsNegative(f) ? -f : f;
  Extended r = FromStep(power_steps::TwoToTheMinusOne(Parts(magnitude))) + Long{1};
  if (IsNegative(f)) r = Long{1} / r;
  return Access::Make(ScaledByTwoTo(Access::Of(r), Access::Of(n)));
}

}  // namespace

[[gnu::noinline]] Extended PowerOf(Extended base, Extended exponent) {
  const void* where = CallerAddress();
  if (IsNaN(Access::Of(base)) || IsNaN(Access::Of(exponent))) RaiseRunTimeError(OverflowError, where);
  if (CountsAsZero(exponent)) return Long{1};
  if (CountsAsZero(base)) {
    if (IsNegative(exponent)) RaiseRunTimeError(IllegalFunctionCall, where);
    return Long{0};
  }
  bool odd = false;
  if (IsNegative(base)) {
    if (!WholeExponentParity(exponent, odd)) RaiseRunTimeError(IllegalFunctionCall, where);
    base = -base;
  }
  Extended t = FromStep(power_steps::TimesLog2(Parts(exponent), Parts(base)));
  Extended magnitude = IsNegative(t) ? -t : t;
  // A NaN t, from an infinite operand, is no Less either: an overflow.
  if (CompareReal(magnitude, ScaleLimit) != Less) {
    if (IsNegative(t)) return Long{0};
    RaiseRunTimeError(OverflowError, where);
  }
  Extended result = TwoTo(t);
  return odd ? -result : result;
}

}  // namespace QUORB_EXTENDED_NAMESPACE
