// The operations on Longs: the remainder of truncated division and the
// signed comparison.
#include "numeric/numeric.h"
#include "numeric/run_time_error.h"

[[gnu::noinline]] Long LongRemainder(Long dividend, Long divisor) {
  if (divisor == 0) RaiseRunTimeError(DivisionByZero, CallerAddress());
  // The quotient of -2147483648 by -1 does not fit, but the remainder is 0.
  if (divisor == -1) return 0;
  return dividend % divisor;
}

Ordering CompareLong(Long a, Long b) {
  if (a < b) return Less;
  if (a > b) return Greater;
  return Equal;
}
