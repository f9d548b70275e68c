// Where the console's keys come from, chosen once when the console starts:
// the keyboard, or standard input read as a byte stream.  The line editor,
// the key polling and the ends of the program reach them only through this
// interface.
#pragma once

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

// The keyboard's queue of typed keys.
class KeyboardInput final : public ConsoleInput {
 public:
  Key TakeKey(LineView& line, bool insertMode) override;
  bool KeyWaiting() override;
  String Poll() override;
  void WaitForKey() override;
  void DiscardTypedKeys() override;
  void WaitForAnyKey() override;
};

// Standard input redirected from a file or a pipe: one byte a key, with the
// line ends of either kind of text file, and an interrupt signal as
// Ctrl-Break.  Nobody types at it: it has no keys typed ahead, shows no input
// cursor and waits for no key at the end.
class StreamInput final : public ConsoleInput {
 public:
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

  bool AfterReturn = false;  // the last byte the editor took was a carriage return
};

// The one-character and the two-character texts of a poll.
String OneCharacter(std::uint8_t code);
