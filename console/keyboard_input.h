// The keyboard's queue of typed keys.  What `output` holds goes out before
// the keyboard is waited on.
#pragma once

#include <cstdint>

#include "console/console.h"
#include "console/console_input.h"
#include "console/console_output.h"
#include "platform/platform.h"

class KeyboardInput final : public ConsoleInput {
 public:
  KeyboardInput(Keyboard& keys, ConsoleOutput& output) : Keys(keys), Output(output) {}
  Key TakeKey(LineView& line, bool insertMode) override;
  bool KeyWaiting() override;
  String Poll() override;
  void WaitForKey() override;
  void DiscardTypedKeys() override;
  void WaitForAnyKey() override;

 private:
  Keyboard& Keys;
  ConsoleOutput& Output;
};
