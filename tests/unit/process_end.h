// Runs code that should end the program, over the in-memory process.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "tests/support/memory_platform.h"

// Runs `body` to the end of the process and returns the exit status.
inline int StatusOfEnd(const std::function<void()>& body) {
  try {
    body();
  } catch (const ProcessEnded& ended) {
    return ended.Status;
  }
  ADD_FAILURE() << "the program did not end";
  return -1;
}
