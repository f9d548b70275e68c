// Standard input and output as byte streams, for when they are not the
// terminal: a file, a pipe, or a dumb terminal's text.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"
#include "platform/posix/wake_ups.h"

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

 private:
  int ReadAfterBlock() override;
  bool WaitingAfterBlock() override;
  bool InterruptArrived();
  bool Refill();

  KeyboardEvents& Events;
  std::uint8_t Buffer[4096] = {};
};

// What ends the program when the reader of standard output has gone (a
// broken pipe); it does not return.
using ReaderGoneEnd = void (*)();

// Standard output, held in a buffer of the program's until Flush or until
// the buffer is full.  A descriptor that may block (a pipe, a terminal, a
// socket) is written in pieces of at most PIPE_BUF bytes, each once poll says
// it takes them, so that no write stops half way; a file in one write.
class StandardOutputStream final : public ByteOutput {
 public:
  // There is one: its area is the process's.
  explicit StandardOutputStream(ReaderGoneEnd readerGone = nullptr);
  void Flush() override;

 private:
  friend void SendHeldOutput(long long deadline);
  // A long piece, or one that does not fit in what is left of the held
  // output: a piece, a write, and so on.
  void WriteBeyondArea(const std::uint8_t* bytes, std::size_t count) override;

  ReaderGoneEnd ReaderGone;
};

// An ending signal or a fault: what standard output still holds, and the
// rest of a write that waits for room, is written by `deadline` at the
// latest, the piece a write was busy with counted as written.
// Async-signal-safe; set up with SetEmergencySend.
void SendHeldOutput(long long deadline);
