// The keyboard of a Windows console: its input records, read without the
// console's own line editing, echo or Ctrl-C processing, mapped to the PC
// keyboard's codes by scan code, character and modifier state, and kept in a
// fixed queue.  The waits are in WaitForMultipleObjects on the console's
// input and on the control events' wake-up, so a Ctrl-C or Ctrl-Break that
// the console reports as an event ends them too.
#pragma once

#include <windows.h>

#include <cstdint>

#include "platform/platform.h"

// The key one key event record stands for, once (a repeat count is the
// caller's); false for a record that gives none: a release, a modifier or
// lock key alone, Ctrl-Break (which comes as a control event), a key the PC
// keyboard has no code for, a character outside the PC character set.  The
// release of Alt after a character typed as Alt and keypad digits gives that
// character.
bool KeyOfRecord(const KEY_EVENT_RECORD& record, Key& key);

class ConsoleKeyboard final : public Keyboard {
 public:
  static constexpr int QueueCapacity = 64;

  // Reads the console input `input`; an invalid handle is a keyboard lost
  // from the start.
  explicit ConsoleKeyboard(HANDLE input);

  // Reads whatever has arrived without waiting.  True also once the console
  // is lost, so that a poller goes on to take the Lost key.
  bool KeyWaiting() override;
  // After the console's input has failed: the keys read before, then
  // Key::LostKey() on every call.
  Key TakeKey() override;
  void DiscardKeys() override;

 private:
  bool HasRoom() const { return Count < QueueCapacity; }
  void Push(Key key);
  Key Pop();
  // Moves what has arrived into the queue while it has room: the records
  // first, then the control events counted meanwhile.
  void Gather();
  void ReadRecords();
  void Wait();

  HANDLE Input;
  bool Lost = false;
  Key Queue[QueueCapacity] = {};
  int Head = 0, Count = 0;
  // The rest of a record's repeat count, queued once there is room.
  Key Repeated = {};
  int RepeatsLeft = 0;
  // Control events taken but not yet queued.
  int CtrlCLeft = 0, BreaksLeft = 0;
};
