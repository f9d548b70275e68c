// Terminal input bytes to keys.  The decoder is fed one byte at a time and
// told separately when no byte has come for the Esc timeout, so it never
// reads or waits itself; bytes of one sequence may arrive in separate reads.
//
// Keys come out as the PC keyboard would give them: a character code 1..255
// (UTF-8 characters mapped to their code page 437 code, others dropped), or
// an extended code (F1 = 59, Up = 72, Ctrl-Left = 115, Alt-A = 30, ...).
// Known sequences of xterm and its kin, rxvt, st, the Linux console, tmux and
// screen are folded into one key each, and so are the key strings of the
// running terminal's description when they are added; unknown sequences,
// mouse reports and C1 controls (8-bit or UTF-8 encoded) with their
// sequences are swallowed whole.
//
// The terminal's answers to the program's queries (its cursor style, its
// device attributes) are taken out of the byte stream wherever they arrive
// and never come out as keys.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// The keys that escape sequences name.
// Laid out by hand: the cursor keys on one line, the function keys on another.
// clang-format off
enum class TerminalKey : std::uint8_t {
  None,
  Up, Down, Left, Right, Home, End, PageUp, PageDown, Insert, Delete,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  BackTab,
  Count
};
// clang-format on

// Modifiers held with a key, as flags.
enum KeyModifier : std::uint8_t { NoModifier = 0, ShiftHeld = 1, AltHeld = 2, CtrlHeld = 4 };

// One key string of a terminal description: the bytes the terminal sends for
// a key, with the modifiers the string itself implies.
struct KeyString {
  static constexpr int Capacity = 15;
  std::uint8_t Bytes[Capacity] = {};
  std::uint8_t Length = 0;
  TerminalKey Which = TerminalKey::None;
  std::uint8_t Modifiers = NoModifier;
};

// What the terminal has answered so far.
struct TerminalAnswers {
  int CursorStyle = -1;           // DECSCUSR value of a DECRQSS answer (0..6), -1: none
  bool DeviceAttributes = false;  // a primary device attributes answer (CSI ? ... c) came
};

class KeyDecoder {
 public:
  // A lone Esc is the Esc key when no further byte follows within this time.
  static constexpr int EscTimeoutMilliseconds = 50;
  // The most keys one Feed or Timeout call can complete.
  static constexpr int MaxKeysPerCall = 8;
  static constexpr int MaxKeyStrings = 128;

  // Takes one byte; writes the keys it completes to `keys` and returns their
  // number (0 while a sequence is still open).
  int Feed(std::uint8_t byte, Key* keys);
  // No byte came within EscTimeoutMilliseconds of the last one: settles what is
  // pending (a lone Esc becomes the Esc key, Esc plus a character the Alt key or
  // Esc and that character, a broken sequence is dropped).
  int Timeout(Key* keys);
  // True while bytes wait for more (the caller then waits at most the timeout).
  bool Pending() const { return Length > 0 || Overlong != OverlongKind::None; }

  // A key string of the terminal's own description, decoded before the
  // built-in sequences; false when it cannot be one (too long, too short, or
  // not starting with Esc or a C1 control) or the table is full.
  bool AddKeyString(const KeyString& string);
  const TerminalAnswers& Answers() const { return Answered; }
  // The program has put the terminal in keypad transmit mode: the keypad's
  // application sequences for the digits then stand for the cursor keys.
  void SetKeypadTransmit(bool on) { KeypadTransmit = on; }

 private:
  static constexpr int Capacity = 32;
  // A sequence longer than the buffer, swallowed up to its end; a device
  // attributes answer among them still counts.
  enum class OverlongKind : std::uint8_t { None, ControlSequence, DeviceAttributes, String, StringAfterEsc };

  int Run(bool settle, Key* keys);

  std::uint8_t Bytes[Capacity] = {};
  int Length = 0;
  OverlongKind Overlong = OverlongKind::None;
  KeyString Strings[MaxKeyStrings] = {};
  int StringCount = 0;
  TerminalAnswers Answered;
  bool KeypadTransmit = false;
};
