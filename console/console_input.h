// Where the console's keys come from, chosen once when the console starts:
// the keyboard (keyboard_input.h), or standard input read as a byte stream
// (stream_input.h).  The line editor, the key polling and the ends of the
// program reach them only through this interface.
#pragma once

#include <cstdint>

#include "console/console.h"
#include "console/console_output.h"
#include "platform/platform.h"

class ConsoleInput {
 public:
  virtual ~ConsoleInput() = default;
  // The next key for the line editor, waiting for it if need be; `line`
  // shows the input cursor while the keyboard is waited on.
  virtual Key TakeKey(LineView& line, bool insertMode) = 0;
  // Whether more typed characters can go into the editor's batch now.
  virtual bool KeyWaiting() = 0;
  // PollKey and WaitForKey.
  virtual String Poll() = 0;
  virtual void WaitForKey() = 0;
  // The break and the exit pause: the keys typed ahead dropped, and the
  // pause's one key, neither shown nor kept.
  virtual void DiscardTypedKeys() = 0;
  virtual void WaitForAnyKey() = 0;
};

// A poll's text for a key with a character code.
String OneCharacter(std::uint8_t code);
