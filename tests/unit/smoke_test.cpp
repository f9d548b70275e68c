/*
 * Checks that the platform's long double matches the significand width of x87.
 */
#include <gtest/gtest.h>

#include "numeric/numeric.h"

TEST(Smoke, ExtendedHasSixtyFourBitSignificand) { EXPECT_EQ(std::numeric_limits<long double>::digits, 64); }
