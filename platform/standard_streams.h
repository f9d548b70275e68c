// Standard input and output as byte streams, for when they are not the
// terminal: a file, a pipe, or a dumb terminal's text.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"
#include "platform/terminal_keyboard.h"

// A standard descriptor that the parent left closed is opened on /dev/null
// before the platform opens anything, so that none of its own descriptors
// (the terminal, the wake pipe) takes that number and is then read or
// written as a standard stream.
void OpenClosedStandardDescriptors();

// Standard input, read in blocks.  An interrupt signal that comes while it
// is waited on is reported as StreamInterrupted, the Ctrl-Break of
// redirected input, so that a line input waiting on a pipe that never ends
// can still be broken off.  Bytes read before the signal come first.
class StandardInputStream final : public ByteInput {
 public:
  explicit StandardInputStream(KeyboardEvents& events) : Events(events) {}
  int ReadByte() override;
  bool ByteWaiting() override;

 private:
  bool InterruptArrived();
  bool Refill();

  KeyboardEvents& Events;
  std::uint8_t Buffer[4096] = {};
  std::size_t Next = 0, Count = 0;
};

class StandardOutputStream final : public ByteOutput {
 public:
  void WriteBytes(const std::uint8_t* bytes, std::size_t count) override;
  void Flush() override {}
};
