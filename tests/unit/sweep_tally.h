// The count of one seeded sweep's cases and of its failed ones: printed when
// the sweep ends, and the test fails unless none failed.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>

struct SweepTally {
  const char* What;
  const char* Failed;  // what a failed case is called in the printed line
  long Checked = 0;
  long Failures = 0;

  // Counts one case; true when it failed and is one of the first ten, which
  // the caller reports.
  bool Report(bool passed) {
    ++Checked;
    if (passed) return false;
    return ++Failures <= 10;
  }

  ~SweepTally() {
    std::printf("%s: %ld checked, %ld %s\n", What, Checked, Failures, Failed);
    EXPECT_EQ(Failures, 0) << What;
  }
};
