// The one place that chooses how Extended is computed: by the x87 unit of an
// x86-64 processor, or by the software unit in integer arithmetic, which gives
// the same bits.  The software unit is chosen on every other processor, and on
// x86-64 when QUORB_SOFT_EXTENDED is defined (the CMake option of that name).
//
// Each unit supplies, in numeric_detail, the type Representation and the same
// set of primitive operations; numeric/numeric.h builds Extended on them.
// Everything that depends on the choice lives in an inline namespace named
// after the unit, so code built for one unit cannot be linked with code built
// for the other by mistake, and a test can hold both.
//
// Included only by numeric/numeric.h.
#pragma once

#if defined(QUORB_SOFT_EXTENDED) || !defined(__x86_64__)
#define QUORB_EXTENDED_SOFTWARE 1
#define QUORB_EXTENDED_NAMESPACE soft_extended
#include "numeric/soft_unit.h"
#else
#define QUORB_EXTENDED_SOFTWARE 0
#define QUORB_EXTENDED_NAMESPACE x87_extended
#include "numeric/x87_unit.h"
#endif
