// Standard input redirected from a file or a pipe: one byte a key, with the
// line ends of either kind of text file, and an interrupt signal as
// Ctrl-Break.  Nobody types at it: it has no keys typed ahead, shows no input
// cursor and waits for no key at the end.
#pragma once

#include <cstdint>

#include "console/console.h"
#include "console/console_input.h"
#include "console/console_output.h"
#include "platform/platform.h"

class StreamInput final : public ConsoleInput {
 public:
  StreamInput(ByteInput& bytes, ConsoleOutput& output) : Bytes(bytes), Output(output) {}
  Key TakeKey(LineView& line, bool insertMode) override;
  bool KeyWaiting() override { return true; }  // the batch fills to 16 or up to an editing code
  String Poll() override;
  void WaitForKey() override { (void)Poll(); }
  void DiscardTypedKeys() override {}
  void WaitForAnyKey() override {}

 private:
  // The next byte, EndOfStream or StreamInterrupted; what is held on the
  // output goes out first when the byte is not there yet.
  int NextByte();

  ByteInput& Bytes;
  ConsoleOutput& Output;
  bool AfterReturn = false;  // the last byte the editor took was a carriage return
};
