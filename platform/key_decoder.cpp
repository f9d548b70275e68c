// Terminal input bytes to PC keys.
//
// The pending bytes are kept in Bytes[0..Length).  After each byte the
// decoder classifies the pending bytes from the start: either they are the
// beginning of something longer (wait), or their first part is settled as a
// key, as a key pair (Esc and a character), or as a dropped sequence, and the
// rest is classified again.  A byte that breaks an open sequence is never
// part of it: the sequence before it is dropped and the byte starts afresh.
//
// Escape sequences decode to a terminal key plus modifiers (Shift, Alt,
// Ctrl), and the PC key comes from one table.  As on the PC, Alt wins over
// Ctrl and Ctrl over Shift when several are held, and Shift leaves the
// cursor keys as they are.
#include "platform/key_decoder.h"

#include <algorithm>
#include <cstring>

#include "platform/cp437.h"
#include "platform/pc_keys.h"

namespace {

constexpr std::uint8_t Esc = 0x1B;

using TermKey = TerminalKey;
constexpr unsigned Shift = ShiftHeld, Alt = AltHeld, Ctrl = CtrlHeld;

// PC extended codes of each key: plain, with Shift, with Ctrl, with Alt.
// 0: the PC has no code for it.
struct PcCodes {
  std::uint8_t Plain, Shifted, Control, Alternate;
};

constexpr PcCodes PcCodeTable[static_cast<int>(TermKey::Count)] = {
    {0, 0, 0, 0},  // None
    {PcKey::Up, PcKey::Up, PcKey::CtrlUp, PcKey::AltUp},
    {PcKey::Down, PcKey::Down, PcKey::CtrlDown, PcKey::AltDown},
    {PcKey::Left, PcKey::Left, PcKey::CtrlLeft, PcKey::AltLeft},
    {PcKey::Right, PcKey::Right, PcKey::CtrlRight, PcKey::AltRight},
    {PcKey::Home, PcKey::Home, PcKey::CtrlHome, PcKey::AltHome},
    {PcKey::End, PcKey::End, PcKey::CtrlEnd, PcKey::AltEnd},
    {PcKey::PageUp, PcKey::PageUp, PcKey::CtrlPageUp, PcKey::AltPageUp},
    {PcKey::PageDown, PcKey::PageDown, PcKey::CtrlPageDown, PcKey::AltPageDown},
    {PcKey::Insert, PcKey::Insert, PcKey::CtrlInsert, PcKey::AltInsert},
    {PcKey::Delete, PcKey::Delete, PcKey::CtrlDelete, PcKey::AltDelete},
    {PcKey::F1, PcKey::ShiftF1, PcKey::CtrlF1, PcKey::AltF1},
    {PcKey::F2, PcKey::ShiftF2, PcKey::CtrlF2, PcKey::AltF2},
    {PcKey::F3, PcKey::ShiftF3, PcKey::CtrlF3, PcKey::AltF3},
    {PcKey::F4, PcKey::ShiftF4, PcKey::CtrlF4, PcKey::AltF4},
    {PcKey::F5, PcKey::ShiftF5, PcKey::CtrlF5, PcKey::AltF5},
    {PcKey::F6, PcKey::ShiftF6, PcKey::CtrlF6, PcKey::AltF6},
    {PcKey::F7, PcKey::ShiftF7, PcKey::CtrlF7, PcKey::AltF7},
    {PcKey::F8, PcKey::ShiftF8, PcKey::CtrlF8, PcKey::AltF8},
    {PcKey::F9, PcKey::ShiftF9, PcKey::CtrlF9, PcKey::AltF9},
    {PcKey::F10, PcKey::ShiftF10, PcKey::CtrlF10, PcKey::AltF10},
    {PcKey::F11, PcKey::ShiftF11, PcKey::CtrlF11, PcKey::AltF11},
    {PcKey::F12, PcKey::ShiftF12, PcKey::CtrlF12, PcKey::AltF12},
    {PcKey::ShiftTab, PcKey::ShiftTab, PcKey::CtrlTab, PcKey::AltTab},  // the sequence itself means Shift
};

// A terminal key with the modifiers the sequence itself implies.
struct TermKeyCode {
  TermKey Which;
  unsigned Modifiers;
};

// CSI n ~ (ECMA-48 private function keys, DEC/xterm numbering).  The Linux
// console and rxvt send 25~ .. 34~ for Shift with F3 .. F10 (Shift-F1 and
// Shift-F2 share 23~ and 24~ with F11 and F12, which they are taken for).
struct NumberedKey {
  int Number;
  TermKeyCode Key;
};

constexpr NumberedKey TildeKeys[] = {
    {1, {TermKey::Home, NoModifier}}, {2, {TermKey::Insert, NoModifier}}, {3, {TermKey::Delete, NoModifier}},
    {4, {TermKey::End, NoModifier}},  {5, {TermKey::PageUp, NoModifier}}, {6, {TermKey::PageDown, NoModifier}},
    {7, {TermKey::Home, NoModifier}}, {8, {TermKey::End, NoModifier}},    {11, {TermKey::F1, NoModifier}},
    {12, {TermKey::F2, NoModifier}},  {13, {TermKey::F3, NoModifier}},    {14, {TermKey::F4, NoModifier}},
    {15, {TermKey::F5, NoModifier}},  {17, {TermKey::F6, NoModifier}},    {18, {TermKey::F7, NoModifier}},
    {19, {TermKey::F8, NoModifier}},  {20, {TermKey::F9, NoModifier}},    {21, {TermKey::F10, NoModifier}},
    {23, {TermKey::F11, NoModifier}}, {24, {TermKey::F12, NoModifier}},   {25, {TermKey::F3, Shift}},
    {26, {TermKey::F4, Shift}},       {28, {TermKey::F5, Shift}},         {29, {TermKey::F6, Shift}},
    {31, {TermKey::F7, Shift}},       {32, {TermKey::F8, Shift}},         {33, {TermKey::F9, Shift}},
    {34, {TermKey::F10, Shift}},
};

// Final bytes of CSI and SS3 key sequences.  Lower-case finals are rxvt's:
// CSI a..d Shift with the arrows, SS3 a..d Ctrl with the arrows.
struct FinalKey {
  std::uint8_t Final;
  TermKeyCode Key;
};

constexpr FinalKey CsiFinals[] = {
    {'A', {TermKey::Up, NoModifier}},   {'B', {TermKey::Down, NoModifier}},    {'C', {TermKey::Right, NoModifier}},
    {'D', {TermKey::Left, NoModifier}}, {'H', {TermKey::Home, NoModifier}},    {'F', {TermKey::End, NoModifier}},
    {'P', {TermKey::F1, NoModifier}},   {'Q', {TermKey::F2, NoModifier}},      {'R', {TermKey::F3, NoModifier}},
    {'S', {TermKey::F4, NoModifier}},   {'Z', {TermKey::BackTab, NoModifier}}, {'a', {TermKey::Up, Shift}},
    {'b', {TermKey::Down, Shift}},      {'c', {TermKey::Right, Shift}},        {'d', {TermKey::Left, Shift}},
};

constexpr FinalKey Ss3Finals[] = {
    {'A', {TermKey::Up, NoModifier}},   {'B', {TermKey::Down, NoModifier}}, {'C', {TermKey::Right, NoModifier}},
    {'D', {TermKey::Left, NoModifier}}, {'H', {TermKey::Home, NoModifier}}, {'F', {TermKey::End, NoModifier}},
    {'P', {TermKey::F1, NoModifier}},   {'Q', {TermKey::F2, NoModifier}},   {'R', {TermKey::F3, NoModifier}},
    {'S', {TermKey::F4, NoModifier}},   {'a', {TermKey::Up, Ctrl}},         {'b', {TermKey::Down, Ctrl}},
    {'c', {TermKey::Right, Ctrl}},      {'d', {TermKey::Left, Ctrl}},
};

// SS3 finals of the numeric keypad in application mode (DECKPAM): the
// characters printed on the keys.
// In the keypad transmit mode that the program itself sets, terminals send
// those only for the keypad with Num Lock off (with it on, the digits come as
// digits): there the digit keys are the PC keypad's cursor keys.
struct KeypadKey {
  std::uint8_t Final;
  std::uint8_t Character;
  TermKey NumLockOff;  // None: the character in either case
};

constexpr KeypadKey KeypadFinals[] = {
    {'M', 13, TermKey::None},    {'X', '=', TermKey::None}, {'j', '*', TermKey::None},
    {'k', '+', TermKey::None},   {'l', ',', TermKey::None}, {'m', '-', TermKey::None},
    {'n', '.', TermKey::Delete}, {'o', '/', TermKey::None}, {'p', '0', TermKey::Insert},
    {'q', '1', TermKey::End},    {'r', '2', TermKey::Down}, {'s', '3', TermKey::PageDown},
    {'t', '4', TermKey::Left},   {'u', '5', TermKey::None}, {'v', '6', TermKey::Right},
    {'w', '7', TermKey::Home},   {'x', '8', TermKey::Up},   {'y', '9', TermKey::PageUp},
};

struct AltCharacter {
  std::uint8_t Character;
  std::uint8_t Code;
};

// Esc and a control byte that the PC has one key for.  Esc Tab is the Linux
// console's Shift-Tab; Esc with Backspace or Enter is Alt with them.
constexpr AltCharacter AltControls[] = {
    {9, PcKey::ShiftTab},
    {8, PcKey::AltBackspace},
    {127, PcKey::AltBackspace},
    {13, PcKey::AltEnter},
};

// ---------------------------------------------------------------------------
// One classification step over the pending bytes.

// What a step learnt from an answer of the terminal.
struct Answer {
  int CursorStyle = -1;
  bool DeviceAttributes = false;
};

struct Step {
  bool Wait = false;  // the bytes so far begin something longer
  int Consumed = 0;   // bytes settled by this step
  int KeyCount = 0;
  Key Keys[2] = {};
  Answer Answered = {};
};

constexpr Step WaitForMore() { return {true, 0, 0, {}, {}}; }
constexpr Step Dropped(int consumed) { return {false, consumed, 0, {}, {}}; }
constexpr Step OneKey(int consumed, Key key) { return {false, consumed, 1, {key, {}}, {}}; }
constexpr Step TwoKeys(int consumed, Key first, Key second) { return {false, consumed, 2, {first, second}, {}}; }
constexpr Step AnswerStep(int consumed, Answer answer) { return {false, consumed, 0, {}, answer}; }

// The key strings of the terminal's description, looked at first, and
// whether the program has set the keypad transmit mode.
struct KeyStrings {
  const KeyString* Strings;
  int Count;
  bool KeypadTransmit;
};

// Bytes that cannot be inside an escape sequence: C0 controls, DEL, and
// anything outside ASCII.  One of them ends the sequence before it.
constexpr bool BreaksSequence(std::uint8_t byte) { return byte < 0x20 || byte >= 0x7F; }

// ECMA-48 final bytes 0x40..0x7E, and rxvt's "$" (Shift with a CSI n key).
constexpr bool IsFinal(std::uint8_t byte) { return (byte >= 0x40 && byte <= 0x7E) || byte == '$'; }

// C1 controls: the bytes 0x80..0x9F, or U+0080..U+009F in UTF-8 (C2 80..C2
// 9F).  Each stands for Esc and the byte 0x40 higher (0x9B is CSI, Esc [).
constexpr bool IsC1(std::uint8_t byte) { return byte >= 0x80 && byte <= 0x9F; }
constexpr std::uint8_t Utf8C1Lead = 0xC2;

constexpr std::uint8_t Bel = 0x07;
constexpr std::uint8_t Tab = 0x09;
constexpr std::uint8_t StringTerminator = 0x9C;  // ST, Esc backslash

Step PcKeyStep(int consumed, TermKeyCode key, unsigned modifiers) {
  const PcCodes& codes = PcCodeTable[static_cast<int>(key.Which)];
  modifiers |= key.Modifiers;
  std::uint8_t code = (modifiers & Alt)     ? codes.Alternate
                      : (modifiers & Ctrl)  ? codes.Control
                      : (modifiers & Shift) ? codes.Shifted
                                            : codes.Plain;
  if (code == 0) return Dropped(consumed);
  return OneKey(consumed, Key::ExtendedKey(code));
}

// A single byte that opens nothing.
Key KeyOfByte(std::uint8_t byte) {
  if (byte == 0) return Key::ExtendedKey(PcKey::Ctrl2);
  if (byte == 127) return Key::Character(8);  // Backspace on most terminals
  return Key::Character(byte);
}

// The terminal's own key strings: the longest that the pending bytes begin
// with is the key, unless the bytes may still grow into a longer one.
// Nothing is decided (Consumed 0, no wait) when no string fits.
Step MatchKeyStrings(const KeyStrings& table, const std::uint8_t* bytes, int length, bool settle, unsigned modifiers,
                     int offset) {
  const KeyString* best = nullptr;
  for (int i = 0; i < table.Count; ++i) {
    const KeyString& string = table.Strings[i];
    const int common = std::min<int>(length, string.Length);
    if (std::memcmp(bytes, string.Bytes, static_cast<std::size_t>(common)) != 0) continue;
    if (string.Length > length) {
      if (!settle) return WaitForMore();
    } else if (best == nullptr || string.Length > best->Length) {
      best = &string;
    }
  }
  if (best == nullptr) return Dropped(0);
  return PcKeyStep(offset + best->Length, {best->Which, best->Modifiers}, modifiers);
}

// The parameters of a key sequence: at most two numbers, "n" or "n;m".
struct Parameters {
  int Count = 0;
  int Values[2] = {0, 0};
  bool Usable = true;  // false for private markers, intermediates or more numbers
};

Parameters ReadParameters(const std::uint8_t* bytes, int length) {
  Parameters parameters;
  bool inNumber = false;
  for (int i = 0; i < length; ++i) {
    std::uint8_t byte = bytes[i];
    if (byte >= '0' && byte <= '9') {
      if (!inNumber) {
        if (parameters.Count == 2) {
          parameters.Usable = false;
          continue;
        }
        ++parameters.Count;
        inNumber = true;
      }
      int& value = parameters.Values[parameters.Count - 1];
      if (value < 10000) value = value * 10 + (byte - '0');
    } else if (byte == ';') {
      if (!inNumber) {
        if (parameters.Count == 2)
          parameters.Usable = false;
        else
          ++parameters.Count;  // an empty number
      }
      inNumber = false;
    } else {
      parameters.Usable = false;
    }
  }
  return parameters;
}

// xterm's modifier parameter: 1 + Shift 1 + Alt 2 + Ctrl 4.  0 or a missing
// parameter means none; -1 for a value with no PC meaning (Meta and beyond).
int ModifiersOfParameter(int value) {
  if (value <= 1) return 0;
  if (value > 8) return -1;
  return value - 1;
}

template <typename Entry, std::size_t N>
const Entry* FindFinal(const Entry (&table)[N], std::uint8_t final) {
  for (const Entry& entry : table)
    if (entry.Final == final) return &entry;
  return nullptr;
}

// CSI n ~ / CSI n;m ~ (xterm, tmux, screen, Linux), CSI n $ / ^ / @ (rxvt).
Step DecodeNumberedKey(int consumed, const Parameters& parameters, std::uint8_t final, unsigned modifiers) {
  int extra = parameters.Count == 2 ? ModifiersOfParameter(parameters.Values[1]) : 0;
  if (parameters.Count == 0 || extra < 0) return Dropped(consumed);
  if (final == '$') extra |= Shift;
  if (final == '^') extra |= Ctrl;
  if (final == '@') extra |= Ctrl | Shift;
  for (const NumberedKey& entry : TildeKeys)
    if (entry.Number == parameters.Values[0])
      return PcKeyStep(consumed, entry.Key, modifiers | static_cast<unsigned>(extra));
  return Dropped(consumed);
}

// CSI X / CSI 1;m X and SS3 X / SS3 m X: the modifier is the last number, and
// a first number of two must be 1.
Step DecodeLetterKey(int consumed, const FinalKey* entry, const Parameters& parameters, unsigned modifiers) {
  if (entry == nullptr) return Dropped(consumed);
  if (parameters.Count == 2 && parameters.Values[0] > 1) return Dropped(consumed);
  int extra = parameters.Count == 0 ? 0 : ModifiersOfParameter(parameters.Values[parameters.Count - 1]);
  if (extra < 0) return Dropped(consumed);
  return PcKeyStep(consumed, entry->Key, modifiers | static_cast<unsigned>(extra));
}

Step DecodeCsi(int consumed, const Parameters& parameters, std::uint8_t final, unsigned modifiers) {
  if (!parameters.Usable) return Dropped(consumed);
  if (final == '~' || final == '$' || final == '^' || final == '@')
    return DecodeNumberedKey(consumed, parameters, final, modifiers);
  // st's Insert while the keypad is in its normal mode (SM 4, insert mode).
  if (final == 'h') {
    if (parameters.Count == 1 && parameters.Values[0] == 4)
      return PcKeyStep(consumed, {TermKey::Insert, NoModifier}, modifiers);
    return Dropped(consumed);
  }
  return DecodeLetterKey(consumed, FindFinal(CsiFinals, final), parameters, modifiers);
}

Step DecodeSs3(int consumed, const Parameters& parameters, std::uint8_t final, unsigned modifiers,
               bool keypadTransmit) {
  if (!parameters.Usable) return Dropped(consumed);
  if (const KeypadKey* pad = FindFinal(KeypadFinals, final)) {
    if (keypadTransmit && pad->NumLockOff != TermKey::None)
      return PcKeyStep(consumed, {pad->NumLockOff, NoModifier}, modifiers);
    if (keypadTransmit && final == 'u') return Dropped(consumed);  // the keypad's 5 without Num Lock
    return OneKey(consumed, Key::Character(pad->Character));
  }
  return DecodeLetterKey(consumed, FindFinal(Ss3Finals, final), parameters, modifiers);
}

// The Linux console's function keys F1..F5: CSI [ A .. CSI [ E.
Step ClassifyLinuxFunctionKey(const std::uint8_t* bytes, int length, int body, bool settle, unsigned modifiers) {
  if (length == body + 1) return settle ? Dropped(length) : WaitForMore();
  std::uint8_t final = bytes[body + 1];
  if (BreaksSequence(final)) return Dropped(body + 1);
  if (final < 'A' || final > 'E') return Dropped(body + 2);
  TermKeyCode key{static_cast<TermKey>(static_cast<int>(TermKey::F1) + (final - 'A')), NoModifier};
  return PcKeyStep(body + 2, key, modifiers);
}

// An X10 mouse report, CSI M and three bytes of button and position, each
// 32 or more (any byte value in that encoding).  A mouse mode that someone
// else left on must not type those bytes.
Step ClassifyMouseReport(const std::uint8_t* bytes, int length, int body, bool settle) {
  const int end = body + 4;
  for (int i = body + 1; i < std::min(length, end); ++i)
    if (bytes[i] < 0x20) return Dropped(i);
  if (length < end) return settle ? Dropped(length) : WaitForMore();
  return Dropped(end);
}

// The shape of a control sequence's introducer: CSI (Esc [) or SS3 (Esc O),
// as Esc and a byte (7-bit), as one C1 byte, or as a C1 character in UTF-8.
struct Introducer {
  bool Csi;
  int Body;  // the offset of the first byte after the introducer
  bool SevenBit;
};

// The parameters, intermediates and final byte of a CSI or SS3 sequence.
// Keys in the 8-bit and UTF-8 forms are swallowed like any C1 control; the
// answers to the program's queries are taken in every form.  On its own
// after the timeout, Esc [ or Esc O is Alt with that character.
Step ClassifyControlSequence(const KeyStrings& table, const std::uint8_t* bytes, int length, bool settle,
                             unsigned modifiers, Introducer introducer) {
  const int body = introducer.Body;
  const bool csi = introducer.Csi;
  if (length == body) {
    if (!settle) return WaitForMore();
    if (!introducer.SevenBit) return Dropped(length);
    return OneKey(2, csi ? Key::EscapedKey(PcKey::AltLeftBracket, '[') : Key::EscapedKey(PcKey::AltO, 'O'));
  }
  if (csi && bytes[body] == '[') {
    Step step = ClassifyLinuxFunctionKey(bytes, length, body, settle, modifiers);
    return introducer.SevenBit || step.Wait ? step : Dropped(step.Consumed);
  }
  if (csi && bytes[body] == 'M') return ClassifyMouseReport(bytes, length, body, settle);
  for (int i = body; i < length; ++i) {
    std::uint8_t byte = bytes[i];
    if (BreaksSequence(byte)) return Dropped(i);
    if (!IsFinal(byte)) continue;
    // The primary device attributes, CSI ? ... c: the sentinel after the
    // cursor style query, which every terminal answers.
    if (csi && byte == 'c' && bytes[body] == '?') return AnswerStep(i + 1, {-1, true});
    Parameters parameters = ReadParameters(bytes + body, i - body);
    Step step = csi ? DecodeCsi(i + 1, parameters, byte, modifiers)
                    : DecodeSs3(i + 1, parameters, byte, modifiers, table.KeypadTransmit);
    return introducer.SevenBit ? step : Dropped(step.Consumed);
  }
  return settle ? Dropped(length) : WaitForMore();
}

// The cursor style in the text of a DECRQSS answer, "1$r" Ps " q": Ps, or 0
// when it is left out; -1 for any other text (a refused query is "0$r").
int CursorStyleOfStatus(const std::uint8_t* text, int length) {
  if (length < 5 || text[0] != '1' || text[1] != '$' || text[2] != 'r') return -1;
  if (text[length - 2] != ' ' || text[length - 1] != 'q') return -1;
  int style = 0;
  for (int i = 3; i < length - 2; ++i) {
    if (text[i] < '0' || text[i] > '9' || style > 100) return -1;
    style = style * 10 + (text[i] - '0');
  }
  return style;
}

// A control string (DCS, OSC, SOS, PM, APC) from `body` on, up to its string
// terminator: Esc \ or ST in either C1 form, and for OSC also BEL.  Another
// control byte abandons it, and starts afresh itself.  A DCS that is a
// DECRQSS answer about the cursor style yields that style.
Step ClassifyControlString(const std::uint8_t* bytes, int length, int body, bool settle, bool device, bool bellEnds) {
  for (int i = body; i < length; ++i) {
    const std::uint8_t byte = bytes[i];
    int end = 0;  // the length of the terminator found at i
    if (byte == Esc) {
      if (i + 1 == length) return settle ? Dropped(length) : WaitForMore();
      if (bytes[i + 1] != '\\') return Dropped(i);
      end = 2;
    } else if (byte == StringTerminator || (byte == Bel && bellEnds)) {
      end = 1;
    } else if (byte == Utf8C1Lead && i + 1 < length && bytes[i + 1] == StringTerminator) {
      end = 2;
    } else if (byte < 0x20 || byte == 0x7F) {
      return Dropped(i);
    }
    if (end == 0) continue;
    const int style = device ? CursorStyleOfStatus(bytes + body, i - body) : -1;
    return AnswerStep(i + end, {style, false});
  }
  return settle ? Dropped(length) : WaitForMore();
}

// Esc P (DCS) in its 7-bit form is also Alt with P: it is a string only when
// it goes on as a DECRQSS answer does ("0$r" or "1$r"); anything else, or the
// timeout, settles it as Alt-P and the bytes after it afresh.
Step ClassifySevenBitDeviceString(const std::uint8_t* bytes, int length, bool settle) {
  static constexpr std::uint8_t Answer[] = {'?', '$', 'r'};
  const Step altP = OneKey(2, Key::EscapedKey(PcKey::AltP, 'P'));
  for (int i = 2; i < 5; ++i) {
    if (i == length) return settle ? altP : WaitForMore();
    const bool fits = i == 2 ? (bytes[i] == '0' || bytes[i] == '1') : bytes[i] == Answer[i - 2];
    if (!fits) return altP;
  }
  return ClassifyControlString(bytes, length, 2, settle, true, false);
}

// A C1 control and what belongs to it; `body` is where the bytes after the
// control begin (1 for the 8-bit form, 2 for UTF-8).
Step ClassifyC1(const KeyStrings& table, const std::uint8_t* bytes, int length, bool settle, std::uint8_t control,
                int body) {
  switch (control) {
    case 0x9B: return ClassifyControlSequence(table, bytes, length, settle, NoModifier, {true, body, false});   // CSI
    case 0x8F: return ClassifyControlSequence(table, bytes, length, settle, NoModifier, {false, body, false});  // SS3
    case 0x90: return ClassifyControlString(bytes, length, body, settle, true, false);                          // DCS
    case 0x9D: return ClassifyControlString(bytes, length, body, settle, false, true);                          // OSC
    case 0x98:                                                                                                  // SOS
    case 0x9E:                                                                                                  // PM
    case 0x9F: return ClassifyControlString(bytes, length, body, settle, false, false);                         // APC
    default: return Dropped(body);
  }
}

// Esc and a character: the PC's Alt codes.
int AltCodeOf(std::uint8_t byte) {
  if (const std::uint8_t code = PcKey::AltCodeOfCharacter(byte); code != 0) return code;
  for (const AltCharacter& entry : AltControls)
    if (entry.Character == byte) return entry.Code;
  return 0;
}

// ESC ESC: Alt with the Esc key, or Alt with a key sequence (some terminals
// send ESC ESC [ A for Alt-Up), the terminal's own key strings included.
Step ClassifyAltEscape(const KeyStrings& table, const std::uint8_t* bytes, int length, bool settle) {
  const Step altEsc = OneKey(2, Key::EscapedKey(PcKey::AltEsc, Esc));
  if (length == 2) return settle ? altEsc : WaitForMore();
  if (Step own = MatchKeyStrings(table, bytes + 1, length - 1, settle, Alt, 1); own.Wait || own.Consumed > 0)
    return own;
  if (bytes[2] != '[' && bytes[2] != 'O') return altEsc;
  Step inner = ClassifyControlSequence(table, bytes + 1, length - 1, settle, Alt, {bytes[2] == '[', 2, true});
  if (!inner.Wait) inner.Consumed += 1;
  return inner;
}

Step ClassifyEscape(const KeyStrings& table, const std::uint8_t* bytes, int length, bool settle) {
  if (length == 1) return settle ? OneKey(1, Key::Character(Esc)) : WaitForMore();
  std::uint8_t next = bytes[1];
  if (next == '[' || next == 'O')
    return ClassifyControlSequence(table, bytes, length, settle, NoModifier, {next == '[', 2, true});
  if (next == 'P') return ClassifySevenBitDeviceString(bytes, length, settle);
  if (next == Esc) return ClassifyAltEscape(table, bytes, length, settle);
  // Esc Tab is a key of its own, the Linux console's Shift-Tab; any other
  // pair may as well be the Esc key with the key after it.
  if (int code = AltCodeOf(next); code != 0) {
    const auto pc = static_cast<std::uint8_t>(code);
    return OneKey(2, next == Tab ? Key::ExtendedKey(pc) : Key::EscapedKey(pc, KeyOfByte(next).Code));
  }
  // Esc and a control byte is the Esc key, then the byte afresh; Esc and a
  // printable character with no Alt code is the Esc key and that character.
  if (BreaksSequence(next)) return OneKey(1, Key::Character(Esc));
  return TwoKeys(2, Key::Character(Esc), Key::Character(next));
}

// The number of continuation bytes after a UTF-8 lead byte, 0 for a byte that
// cannot lead, and the range of the first continuation (which rules out
// overlong forms, surrogates and values beyond U+10FFFF).
struct Utf8Lead {
  int Continuations;
  std::uint8_t FirstLow, FirstHigh;
};

Utf8Lead LeadOf(std::uint8_t byte) {
  if (byte >= 0xC2 && byte <= 0xDF) return {1, 0x80, 0xBF};
  if (byte == 0xE0) return {2, 0xA0, 0xBF};
  if (byte == 0xED) return {2, 0x80, 0x9F};
  if (byte >= 0xE1 && byte <= 0xEF) return {2, 0x80, 0xBF};
  if (byte == 0xF0) return {3, 0x90, 0xBF};
  if (byte >= 0xF1 && byte <= 0xF3) return {3, 0x80, 0xBF};
  if (byte == 0xF4) return {3, 0x80, 0x8F};
  return {0, 0, 0};
}

// A typed character outside ASCII becomes its PC code; a character the PC set
// lacks, or whose code is a control code, is dropped so that it never acts as
// an editing key.
Step ClassifyUtf8(const std::uint8_t* bytes, int length, bool settle) {
  Utf8Lead lead = LeadOf(bytes[0]);
  if (lead.Continuations == 0) return Dropped(1);
  const int total = lead.Continuations + 1;
  for (int i = 1; i < length; ++i) {
    std::uint8_t low = i == 1 ? lead.FirstLow : 0x80;
    std::uint8_t high = i == 1 ? lead.FirstHigh : 0xBF;
    if (bytes[i] >= low && bytes[i] <= high) continue;
    // Continuation bytes of the broken character go with it: they are no C1
    // controls.
    int end = i;
    while (end < std::min(length, total) && bytes[end] >= 0x80 && bytes[end] <= 0xBF) ++end;
    return Dropped(end);
  }
  if (length < total) return settle ? Dropped(length) : WaitForMore();
  char32_t character = bytes[0] & (0x7F >> total);
  for (int i = 1; i < total; ++i) character = (character << 6) | (bytes[i] & 0x3Fu);
  int code = CodeOfCharacter(character);
  if (code < 32 || code == 127) return Dropped(total);
  return OneKey(total, Key::Character(static_cast<std::uint8_t>(code)));
}

Step Classify(const KeyStrings& table, const std::uint8_t* bytes, int length, bool settle) {
  if (bytes[0] == Esc || IsC1(bytes[0])) {
    if (Step own = MatchKeyStrings(table, bytes, length, settle, NoModifier, 0); own.Wait || own.Consumed > 0)
      return own;
  }
  if (bytes[0] == Esc) return ClassifyEscape(table, bytes, length, settle);
  if (IsC1(bytes[0])) return ClassifyC1(table, bytes, length, settle, bytes[0], 1);
  if (bytes[0] == Utf8C1Lead) {
    if (length == 1) return settle ? Dropped(1) : WaitForMore();
    if (IsC1(bytes[1])) return ClassifyC1(table, bytes, length, settle, bytes[1], 2);
  }
  if (bytes[0] >= 0x80) return ClassifyUtf8(bytes, length, settle);
  return OneKey(1, KeyOfByte(bytes[0]));
}

// Whether the pending bytes are an open control string, which an overlong
// run swallows up to its terminator rather than to a final byte.
bool OpensString(const std::uint8_t* bytes, int length) {
  std::uint8_t control = 0;
  if (bytes[0] == Esc && length > 1)
    control = bytes[1] == 'P' ? 0x90 : 0;
  else if (IsC1(bytes[0]))
    control = bytes[0];
  else if (bytes[0] == Utf8C1Lead && length > 1)
    control = bytes[1];
  return control == 0x90 || control == 0x9D || control == 0x98 || control == 0x9E || control == 0x9F;
}

// Whether the pending bytes begin a device attributes answer, CSI ? (as
// Esc [, as the C1 byte or in UTF-8): a long one (xterm's is 35 bytes) is
// still recognised when its final byte comes.
bool OpensDeviceAttributes(const std::uint8_t* bytes, int length) {
  if (bytes[0] == Esc) return length > 2 && bytes[1] == '[' && bytes[2] == '?';
  if (bytes[0] == 0x9B) return length > 1 && bytes[1] == '?';
  return length > 2 && bytes[0] == Utf8C1Lead && bytes[1] == 0x9B && bytes[2] == '?';
}

}  // namespace

bool KeyDecoder::AddKeyString(const KeyString& string) {
  if (StringCount == MaxKeyStrings || string.Length < 2 || string.Length > KeyString::Capacity) return false;
  if (string.Bytes[0] != Esc && !IsC1(string.Bytes[0])) return false;
  if (string.Which == TerminalKey::None || string.Which >= TerminalKey::Count) return false;
  // Esc [, Esc O and Esc Esc alone would cut every sequence after them short.
  if (string.Length == 2 && string.Bytes[0] == Esc &&
      (string.Bytes[1] == '[' || string.Bytes[1] == 'O' || string.Bytes[1] == Esc))
    return false;
  Strings[StringCount++] = string;
  return true;
}

// Classifies the pending bytes until they are used up or wait for more.  A
// sequence that is still open when the buffer is full is dropped, and the
// bytes after it are swallowed up to its end: a final byte, or the string
// terminator of a control string.
int KeyDecoder::Feed(std::uint8_t byte, Key* keys) {
  switch (Overlong) {
    case OverlongKind::None: break;
    case OverlongKind::ControlSequence:
    case OverlongKind::DeviceAttributes:
      if (!BreaksSequence(byte)) {
        if (byte == 'c' && Overlong == OverlongKind::DeviceAttributes) Answered.DeviceAttributes = true;
        if (IsFinal(byte)) Overlong = OverlongKind::None;
        return 0;
      }
      Overlong = OverlongKind::None;  // the byte starts afresh
      break;
    case OverlongKind::String:
      if (byte == Esc) {
        Overlong = OverlongKind::StringAfterEsc;
        return 0;
      }
      if (byte == StringTerminator || byte == Bel) Overlong = OverlongKind::None;
      if (byte >= 0x20 || byte == Bel) return 0;  // ST is one of the bytes from 0x20 on
      Overlong = OverlongKind::None;
      break;
    case OverlongKind::StringAfterEsc:
      Overlong = OverlongKind::None;
      if (byte == '\\') return 0;
      Bytes[Length++] = Esc;  // not a terminator: the Esc starts afresh
      break;
  }
  if (Length == Capacity) {
    Overlong = OpensString(Bytes, Length)             ? OverlongKind::String
               : OpensDeviceAttributes(Bytes, Length) ? OverlongKind::DeviceAttributes
                                                      : OverlongKind::ControlSequence;
    Length = 0;
    return Feed(byte, keys);
  }
  Bytes[Length++] = byte;
  return Run(false, keys);
}

int KeyDecoder::Timeout(Key* keys) {
  Overlong = OverlongKind::None;  // an overlong sequence that never ended
  return Run(true, keys);
}

// Classifies the pending bytes until they are used up or, unless `settle`,
// wait for more; keeps what the terminal answered.
int KeyDecoder::Run(bool settle, Key* keys) {
  int count = 0;
  const KeyStrings table{Strings, StringCount, KeypadTransmit};
  while (Length > 0) {
    const Step step = Classify(table, Bytes, Length, settle);
    if (step.Wait) break;
    for (int k = 0; k < step.KeyCount && count < MaxKeysPerCall; ++k) keys[count++] = step.Keys[k];
    if (step.Answered.CursorStyle >= 0) Answered.CursorStyle = step.Answered.CursorStyle;
    if (step.Answered.DeviceAttributes) Answered.DeviceAttributes = true;
    Length -= step.Consumed;
    std::memmove(Bytes, Bytes + step.Consumed, static_cast<std::size_t>(Length));
  }
  return count;
}
