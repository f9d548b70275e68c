// Standard input and output of a Windows program as byte streams, for when
// they are not the console: a file, a pipe, or a device.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

// Standard input, read in blocks.  A file is read where it stands; a pipe,
// or a device that may make a read wait, by a reader thread, so that the
// wait can also end on the console's Ctrl-C or Ctrl-Break, reported as
// StreamInterrupted (the Ctrl-Break of redirected input).  Bytes read
// before the event come first; an event that came with the end of the input
// (Ctrl-C ends the writer of the pipe too) is taken first, as the break.
class HandleInput final : public ByteInput {
 public:
  explicit HandleInput(HANDLE input);
  HandleInput(const HandleInput&) = delete;
  HandleInput& operator=(const HandleInput&) = delete;

 private:
  int ReadAfterBlock() override;
  bool WaitingAfterBlock() override;
  enum class Refilled { Bytes, End, Interrupted };
  static DWORD WINAPI ReaderMain(LPVOID self);
  Refilled Refill();
  Refilled RefillThroughReader();

  HANDLE Input;
  DWORD Type;
  std::uint8_t Buffer[4096] = {};
  // The reader thread's block: asked for with Wanted, handed over with
  // Ready (which stays set until the block is taken).
  HANDLE Reader = nullptr;
  HANDLE Wanted = nullptr;
  HANDLE Ready = nullptr;
  bool Outstanding = false;  // a read asked for and not yet taken
  std::uint8_t Shared[4096] = {};
  DWORD SharedCount = 0;
};

// What ends the program when the reader of standard output has gone (a
// broken pipe); it does not return.
using ReaderGoneEnd = void (*)();

// Standard output, held in a buffer of the program's until Flush or until
// 64 KB are held.  To a console (the start-up echo) it goes as UTF-16
// through WriteConsoleW, whatever the console's code page.
class HandleOutput final : public ByteOutput {
 public:
  HandleOutput(HANDLE output, bool console, ReaderGoneEnd readerGone);
  void Flush() override;
  // What is held, written from whichever thread ends the program in an
  // emergency; failures are ignored.
  void SendHeld();

 private:
  void WriteBeyondArea(const std::uint8_t* bytes, std::size_t count) override;
  bool Write(const std::uint8_t* bytes, std::size_t count);

  static constexpr std::size_t Capacity = std::size_t{64} * 1024;
  HANDLE Output;
  bool Console;
  ReaderGoneEnd ReaderGone;
  std::uint8_t Held[Capacity] = {};
  // The bytes before it are sent or being sent.  Only the program's thread
  // changes it, as it does HeldEnd.
  std::atomic<std::size_t> HeldStart{0};
};
