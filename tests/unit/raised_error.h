// The error number an operation raises, caught through the input claim.
#pragma once

#include <functional>

#include "console/input_statement.h"
#include "numeric/numeric.h"
#include "numeric/run_time_error.h"

inline constexpr ErrorNumber NoError = 0;

// The error number `operation` raises (NoError for none).  While the claim is
// held a run-time error is thrown instead of ending the program.
inline ErrorNumber ErrorRaisedBy(const std::function<void()>& operation) {
  ErrorNumber raised = NoError;
  try {
    HeldInputClaim claim;
    operation();
  } catch (const ClaimedRunTimeError& error) {
    raised = error.Number;
  }
  return raised;
}
