/*
 * Checks that the file at QUORB_PROGRAM exists and may be executed.
 */
#include <gtest/gtest.h>

#include <unistd.h>

TEST(Program, IsBuilt) { EXPECT_EQ(access(QUORB_PROGRAM, X_OK), 0); }
