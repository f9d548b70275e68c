// Terminal input bytes to keys.  The decoder is fed one byte at a time and
// told separately when no byte has come for the Esc timeout, so it never
// reads or waits itself; bytes of one sequence may arrive in separate reads.
//
// Keys come out as the PC keyboard would give them: a character code 1..255
// (UTF-8 characters mapped to their code page 437 code, others dropped), or
// an extended code (F1 = 59, Up = 72, Ctrl-Left = 115, Alt-A = 30, ...).
// Known sequences of xterm and its kin, rxvt, the Linux console, tmux and
// screen are folded into one key each; unknown sequences are swallowed whole.
#pragma once

#include <cstdint>

#include "platform/platform.h"

class KeyDecoder {
 public:
  // A lone Esc is the Esc key when no further byte follows within this time.
  static constexpr int EscTimeoutMilliseconds = 50;
  // The most keys one Feed or Timeout call can complete.
  static constexpr int MaxKeysPerCall = 8;

  // Takes one byte; writes the keys it completes to `keys` and returns their
  // number (0 while a sequence is still open).
  int Feed(std::uint8_t byte, Key* keys);
  // No byte came within EscTimeoutMilliseconds of the last one: settles what is
  // pending (a lone Esc becomes the Esc key, Esc plus a character the Alt key or
  // Esc and that character, a broken sequence is dropped).
  int Timeout(Key* keys);
  // True while bytes wait for more (the caller then waits at most the timeout).
  bool Pending() const { return Length > 0; }

 private:
  static constexpr int Capacity = 32;
  std::uint8_t Bytes[Capacity] = {};
  int Length = 0;
};
