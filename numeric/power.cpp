// PowerOf and the long-integer operations.
//
// PowerOf method: t = exponent * log2|base| in one x87 FYL2X step (one
// rounding of the exact product), n = t rounded to the nearest integer,
// f = t - n (exact, |f| <= 0.5), r = (2^|f| - 1) + 1 with F2XM1, 1/r for a
// negative f, and an exact scaling of r by 2^n with FSCALE.
//
// Accuracy: t carries one rounding, under one ulp of t, which 2^t turns into
// a relative error of up to ln 2 * ulp(t): of the order of |t| ulps of the
// 64-bit significand; the other steps add about one ulp.  Measured against a
// quad-precision reference over 200000 bases 2^-60..2^60 and exponents
// -50..50: at most 1.5 ulps for |t| < 1, 23 for |t| < 64, and 0.68 * (4 + |t|)
// up to |t| = 3000.  Whole powers of small numbers and exact square roots are
// exact once stored as a Double.
//
// Faults: the unit's faults stay masked and nothing here reads its status, so
// the overflow, underflow and inexact conditions of the scaling are discarded
// by construction; the domain errors and the overflow at ScaleLimit are
// explicit tests.  No step divides by zero or forms a NaN from finite
// operands.
#include <cstdint>

#include "numeric/numeric.h"

namespace {

// ST(1) * log2(ST(0)), rounded once (x87 FYL2X).
long double ExponentTimesLog2(long double base, long double exponent) {
  long double t;
  asm("fyl2x" : "=t"(t) : "0"(base), "u"(exponent) : "st(1)");
  return t;
}

// Nearest integer by the current rounding, ties to even (x87 FRNDINT).
long double RoundToWhole(long double t) {
  long double n;
  asm("frndint" : "=t"(n) : "0"(t));
  return n;
}

// 2^f - 1 for |f| <= 1, without the cancellation of forming 2^f first
// (x87 F2XM1).
long double TwoToTheMinusOne(long double f) {
  long double r;
  asm("f2xm1" : "=t"(r) : "0"(f));
  return r;
}

// r * 2^n for a whole n, exact unless the result leaves the range (x87 FSCALE).
long double ScaleByTwoTo(long double r, long double n) {
  long double result;
  asm("fscale" : "=t"(result) : "0"(r), "u"(n));
  return result;
}

// A subnormal argument counts as zero.
bool CountsAsZero(long double x) {
  return __builtin_fabsl(x) < std::numeric_limits<long double>::min();
}

// The exponent of a negative base: a whole number with 1 <= |e| < 2^64, read
// from its significand.  Returns false for any other exponent; `odd` is the
// units bit.
bool WholeExponentParity(Extended exponent, bool& odd) {
  ExtendedParts parts = Decompose(exponent);
  if (parts.Exponent < 0 || parts.Exponent >= 64) return false;
  int unitsBit = 63 - parts.Exponent;
  std::uint64_t fraction = parts.Significand & ((std::uint64_t{1} << unitsBit) - 1);
  odd = ((parts.Significand >> unitsBit) & 1) != 0;
  return fraction == 0;
}

// 2^t for |t| < ScaleLimit.
long double TwoTo(long double t) {
  long double n = RoundToWhole(t);
  long double f = t - n;
  long double r = TwoToTheMinusOne(__builtin_fabsl(f)) + 1;
  if (f < 0) r = 1 / r;
  return ScaleByTwoTo(r, n);
}

}  // namespace

[[gnu::noinline]] Extended PowerOf(Extended base, Extended exponent) {
  const void* where = __builtin_return_address(0);
  long double b = base.Raw();
  long double e = exponent.Raw();
  if (__builtin_isnan(b) || __builtin_isnan(e)) RaiseRunTimeError(OverflowError, where);
  if (CountsAsZero(e)) return Extended::FromRaw(1);
  if (CountsAsZero(b)) {
    if (e < 0) RaiseRunTimeError(IllegalFunctionCall, where);
    return Extended::FromRaw(0);
  }
  bool odd = false;
  if (b < 0) {
    if (!WholeExponentParity(exponent, odd)) RaiseRunTimeError(IllegalFunctionCall, where);
    b = -b;
  }
  long double t = ExponentTimesLog2(b, e);
  if (!(__builtin_fabsl(t) < ScaleLimit)) {
    if (t < 0) return Extended::FromRaw(0);
    RaiseRunTimeError(OverflowError, where);  // also a NaN t from an infinite operand
  }
  long double result = TwoTo(t);
  return Extended::FromRaw(odd ? -result : result);
}

[[gnu::noinline]] Long LongRemainder(Long dividend, Long divisor) {
  if (divisor == 0) RaiseRunTimeError(DivisionByZero, __builtin_return_address(0));
  // The quotient of -2147483648 by -1 does not fit, but the remainder is 0.
  if (divisor == -1) return 0;
  return dividend % divisor;
}

Ordering CompareLong(Long a, Long b) {
  if (a < b) return Less;
  if (a > b) return Greater;
  return Equal;
}
