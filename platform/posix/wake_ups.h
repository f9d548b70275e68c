// What wakes the waits of the keyboard and of redirected input besides their
// own descriptors: the signals, serviced by the session.
#pragma once

#include "platform/key_decoder.h"

// What the work of a wake-up found.
struct Serviced {
  int Breaks = 0;        // break keys to queue, after the keys already read
  bool Resumed = false;  // a Resumed key to queue, after the keys already read
};

// What the keyboard's wait must notice besides the terminal: the signals.
class KeyboardEvents {
 public:
  virtual ~KeyboardEvents() = default;
  // A descriptor that becomes readable when Service has work to do, or -1.
  virtual int WakeDescriptor() const = 0;
  // Does that work (it may redraw the screen).
  virtual Serviced Service() = 0;
  // The terminal has answered a query (its cursor style, its device
  // attributes) since the last call.
  virtual void Answered(const TerminalAnswers&) {}
};
