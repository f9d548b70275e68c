// PowerOf's logarithm and exponential steps in integer arithmetic of our own,
// on the parts of Extended values, so that every build computes them with the
// same bits whichever unit computes Extended.  Each step forms its result to
// better than 2^-116 relative and rounds it once to the 64-bit significand,
// to nearest with ties to even: correctly rounded unless the exact result
// lies that close to a halfway point.
//
// Used by numeric/power.cpp; the tests reach them directly.
#pragma once

#include "numeric/numeric.h"

namespace power_steps {

// y * log2 x, rounded once, for x > 0 and y other than 0 (either may be
// infinite, or subnormal); an infinity beyond the range, a subnormal or 0
// below it.  Exact where x is a power of two and the product fits; a zero
// with the sign of y for x = 1.  An infinity times a zero logarithm (or a
// zero y) gives the default NaN.
ExtendedParts TimesLog2(ExtendedParts y, ExtendedParts x);

// 2^f - 1, rounded once, for 0 <= f <= 1/2; a zero f gives itself.
ExtendedParts TwoToTheMinusOne(ExtendedParts f);

}  // namespace power_steps
