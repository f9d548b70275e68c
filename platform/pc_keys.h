// The PC keyboard's extended codes: what a key without a character code
// gives (Key::ExtendedKey).  One list for the key decoder that produces them,
// the line editor and the key polling that take them, and their tests.
// Each run of names counts up from the number written at its head.
#pragma once

#include <cstdint>

namespace PcKey {

// Laid out by hand: a run of names to a line, as the keyboard groups them.
// clang-format off
enum : std::uint8_t {
  AltEsc = 1,
  Ctrl2 = 3,  // also Ctrl-@ and Ctrl-Space
  AltBackspace = 14,
  ShiftTab = 15,
  // Alt with the letters, row by row of the keyboard.
  AltQ = 16, AltW, AltE, AltR, AltT, AltY, AltU, AltI, AltO, AltP,
  AltLeftBracket = 26, AltRightBracket, AltEnter,
  AltA = 30, AltS, AltD, AltF, AltG, AltH, AltJ, AltK, AltL,
  AltSemicolon = 39, AltQuote, AltBackquote,
  AltBackslash = 43,
  AltZ = 44, AltX, AltC, AltV, AltB, AltN, AltM,
  AltComma = 51, AltPeriod, AltSlash,
  F1 = 59, F2, F3, F4, F5, F6, F7, F8, F9, F10,
  // The cursor block, as the keypad keys it doubles give them.
  Home = 71, Up, PageUp,
  Left = 75, KeypadCenter, Right,
  End = 79, Down, PageDown, Insert, Delete,
  ShiftF1 = 84, ShiftF2, ShiftF3, ShiftF4, ShiftF5, ShiftF6, ShiftF7, ShiftF8, ShiftF9, ShiftF10,
  CtrlF1 = 94, CtrlF2, CtrlF3, CtrlF4, CtrlF5, CtrlF6, CtrlF7, CtrlF8, CtrlF9, CtrlF10,
  AltF1 = 104, AltF2, AltF3, AltF4, AltF5, AltF6, AltF7, AltF8, AltF9, AltF10,
  CtrlPrintScreen = 114, CtrlLeft, CtrlRight, CtrlEnd, CtrlPageDown, CtrlHome,
  Alt1 = 120, Alt2, Alt3, Alt4, Alt5, Alt6, Alt7, Alt8, Alt9, Alt0, AltMinus, AltEquals,
  CtrlPageUp = 132,
  F11 = 133, F12, ShiftF11, ShiftF12, CtrlF11, CtrlF12, AltF11, AltF12,
  // The enhanced keyboard's further combinations.
  CtrlUp = 141,
  CtrlDown = 145, CtrlInsert, CtrlDelete, CtrlTab,
  AltHome = 151, AltUp, AltPageUp,
  AltLeft = 155,
  AltRight = 157,
  AltEnd = 159, AltDown, AltPageDown, AltInsert, AltDelete,
  AltTab = 165,
};
// clang-format on

// The Alt code of a character of the keyboard's main block: a letter of
// either case, a digit, - = [ ] ; ' ` \\ , . /; 0 for any other.
constexpr std::uint8_t AltCodeOfCharacter(std::uint8_t character) {
  constexpr std::uint8_t Letters[26] = {
      AltA, AltB, AltC, AltD, AltE, AltF, AltG, AltH, AltI, AltJ, AltK, AltL, AltM,
      AltN, AltO, AltP, AltQ, AltR, AltS, AltT, AltU, AltV, AltW, AltX, AltY, AltZ,
  };
  if (character >= 'a' && character <= 'z') return Letters[character - 'a'];
  if (character >= 'A' && character <= 'Z') return Letters[character - 'A'];
  if (character >= '1' && character <= '9') return static_cast<std::uint8_t>(Alt1 + (character - '1'));
  switch (character) {
    case '0': return Alt0;
    case '-': return AltMinus;
    case '=': return AltEquals;
    case '[': return AltLeftBracket;
    case ']': return AltRightBracket;
    case ';': return AltSemicolon;
    case '\'': return AltQuote;
    case '`': return AltBackquote;
    case '\\': return AltBackslash;
    case ',': return AltComma;
    case '.': return AltPeriod;
    case '/': return AltSlash;
    default: return 0;
  }
}

}  // namespace PcKey
