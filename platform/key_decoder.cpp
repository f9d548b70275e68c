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

#include <cstring>

#include "platform/cp437.h"

namespace {

constexpr std::uint8_t Esc = 0x1B;

enum Modifier : unsigned { NoModifier = 0, Shift = 1, Alt = 2, Ctrl = 4 };

// The keys that escape sequences name.
enum class TermKey : std::uint8_t {
  None,
  Up, Down, Left, Right, Home, End, PageUp, PageDown, Insert, Delete,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  BackTab,
  Count
};

// PC extended codes of each key: plain, with Shift, with Ctrl, with Alt.
// 0: the PC has no code for it.
struct PcCodes {
  std::uint8_t Plain, Shifted, Control, Alternate;
};

constexpr PcCodes PcCodeTable[static_cast<int>(TermKey::Count)] = {
    {0, 0, 0, 0},          // None
    {72, 72, 141, 152},    // Up
    {80, 80, 145, 160},    // Down
    {75, 75, 115, 155},    // Left
    {77, 77, 116, 157},    // Right
    {71, 71, 119, 151},    // Home
    {79, 79, 117, 159},    // End
    {73, 73, 132, 153},    // PgUp
    {81, 81, 118, 161},    // PgDn
    {82, 82, 146, 162},    // Ins
    {83, 83, 147, 163},    // Del
    {59, 84, 94, 104},     // F1
    {60, 85, 95, 105},     // F2
    {61, 86, 96, 106},     // F3
    {62, 87, 97, 107},     // F4
    {63, 88, 98, 108},     // F5
    {64, 89, 99, 109},     // F6
    {65, 90, 100, 110},    // F7
    {66, 91, 101, 111},    // F8
    {67, 92, 102, 112},    // F9
    {68, 93, 103, 113},    // F10
    {133, 135, 137, 139},  // F11
    {134, 136, 138, 140},  // F12
    {15, 15, 148, 165},    // Shift-Tab (the sequence itself means Shift)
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
    {1, {TermKey::Home, NoModifier}},   {2, {TermKey::Insert, NoModifier}},
    {3, {TermKey::Delete, NoModifier}}, {4, {TermKey::End, NoModifier}},
    {5, {TermKey::PageUp, NoModifier}}, {6, {TermKey::PageDown, NoModifier}},
    {7, {TermKey::Home, NoModifier}},   {8, {TermKey::End, NoModifier}},
    {11, {TermKey::F1, NoModifier}},    {12, {TermKey::F2, NoModifier}},
    {13, {TermKey::F3, NoModifier}},    {14, {TermKey::F4, NoModifier}},
    {15, {TermKey::F5, NoModifier}},    {17, {TermKey::F6, NoModifier}},
    {18, {TermKey::F7, NoModifier}},    {19, {TermKey::F8, NoModifier}},
    {20, {TermKey::F9, NoModifier}},    {21, {TermKey::F10, NoModifier}},
    {23, {TermKey::F11, NoModifier}},   {24, {TermKey::F12, NoModifier}},
    {25, {TermKey::F3, Shift}},         {26, {TermKey::F4, Shift}},
    {28, {TermKey::F5, Shift}},         {29, {TermKey::F6, Shift}},
    {31, {TermKey::F7, Shift}},         {32, {TermKey::F8, Shift}},
    {33, {TermKey::F9, Shift}},         {34, {TermKey::F10, Shift}},
};

// Final bytes of CSI and SS3 key sequences.  Lower-case finals are rxvt's:
// CSI a..d Shift with the arrows, SS3 a..d Ctrl with the arrows.
struct FinalKey {
  std::uint8_t Final;
  TermKeyCode Key;
};

constexpr FinalKey CsiFinals[] = {
    {'A', {TermKey::Up, NoModifier}},    {'B', {TermKey::Down, NoModifier}},
    {'C', {TermKey::Right, NoModifier}}, {'D', {TermKey::Left, NoModifier}},
    {'H', {TermKey::Home, NoModifier}},  {'F', {TermKey::End, NoModifier}},
    {'P', {TermKey::F1, NoModifier}},    {'Q', {TermKey::F2, NoModifier}},
    {'R', {TermKey::F3, NoModifier}},    {'S', {TermKey::F4, NoModifier}},
    {'Z', {TermKey::BackTab, NoModifier}},
    {'a', {TermKey::Up, Shift}},         {'b', {TermKey::Down, Shift}},
    {'c', {TermKey::Right, Shift}},      {'d', {TermKey::Left, Shift}},
};

constexpr FinalKey Ss3Finals[] = {
    {'A', {TermKey::Up, NoModifier}},    {'B', {TermKey::Down, NoModifier}},
    {'C', {TermKey::Right, NoModifier}}, {'D', {TermKey::Left, NoModifier}},
    {'H', {TermKey::Home, NoModifier}},  {'F', {TermKey::End, NoModifier}},
    {'P', {TermKey::F1, NoModifier}},    {'Q', {TermKey::F2, NoModifier}},
    {'R', {TermKey::F3, NoModifier}},    {'S', {TermKey::F4, NoModifier}},
    {'a', {TermKey::Up, Ctrl}},          {'b', {TermKey::Down, Ctrl}},
    {'c', {TermKey::Right, Ctrl}},       {'d', {TermKey::Left, Ctrl}},
};

// SS3 finals of the numeric keypad in application mode (DECKPAM): the
// characters printed on the keys.
struct KeypadKey {
  std::uint8_t Final;
  std::uint8_t Character;
};

constexpr KeypadKey KeypadFinals[] = {
    {'M', 13},  {'X', '='}, {'j', '*'}, {'k', '+'}, {'l', ','}, {'m', '-'}, {'n', '.'},
    {'o', '/'}, {'p', '0'}, {'q', '1'}, {'r', '2'}, {'s', '3'}, {'t', '4'}, {'u', '5'},
    {'v', '6'}, {'w', '7'}, {'x', '8'}, {'y', '9'},
};

// Esc and a character: the PC's Alt codes.  Letters of either case count.
constexpr std::uint8_t AltLetterCodes[26] = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // A..M
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // N..Z
};

struct AltCharacter {
  std::uint8_t Character;
  std::uint8_t Code;
};

constexpr AltCharacter AltOthers[] = {
    {'1', 120}, {'2', 121}, {'3', 122}, {'4', 123}, {'5', 124}, {'6', 125}, {'7', 126},
    {'8', 127}, {'9', 128}, {'0', 129}, {'-', 130}, {'=', 131}, {'[', 26},  {']', 27},
    {';', 39},  {'\'', 40}, {'`', 41},  {'\\', 43}, {',', 51},  {'.', 52},  {'/', 53},
};

// Esc and a control byte that the PC has one key for.  Esc Tab is the Linux
// console's Shift-Tab; Esc with Backspace or Enter is Alt with them.
constexpr AltCharacter AltControls[] = {
    {9, 15}, {8, 14}, {127, 14}, {13, 28},
};

// The PC's Alt-Esc, for Esc Esc.
constexpr std::uint8_t AltEscCode = 1;

// ---------------------------------------------------------------------------
// One classification step over the pending bytes.

struct Step {
  bool Wait = false;  // the bytes so far begin something longer
  int Consumed = 0;   // bytes settled by this step
  int KeyCount = 0;
  Key Keys[2] = {};
};

constexpr Step WaitForMore() { return {true, 0, 0, {}}; }
constexpr Step Dropped(int consumed) { return {false, consumed, 0, {}}; }
constexpr Step OneKey(int consumed, Key key) { return {false, consumed, 1, {key, {}}}; }
constexpr Step TwoKeys(int consumed, Key first, Key second) {
  return {false, consumed, 2, {first, second}};
}

// Bytes that cannot be inside an escape sequence: C0 controls, DEL, and
// anything outside ASCII.  One of them ends the sequence before it.
constexpr bool BreaksSequence(std::uint8_t byte) { return byte < 0x20 || byte >= 0x7F; }

// ECMA-48 final bytes 0x40..0x7E, and rxvt's "$" (Shift with a CSI n key).
constexpr bool IsFinal(std::uint8_t byte) { return (byte >= 0x40 && byte <= 0x7E) || byte == '$'; }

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
  if (byte == 0) return Key::ExtendedKey(3);  // Ctrl-2, Ctrl-@, Ctrl-Space
  if (byte == 127) return Key::Character(8);  // Backspace on most terminals
  return Key::Character(byte);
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
        if (parameters.Count == 2) parameters.Usable = false;
        else ++parameters.Count;  // an empty number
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
Step DecodeNumberedKey(int consumed, const Parameters& p, std::uint8_t final, unsigned modifiers) {
  int extra = p.Count == 2 ? ModifiersOfParameter(p.Values[1]) : 0;
  if (p.Count == 0 || extra < 0) return Dropped(consumed);
  if (final == '$') extra |= Shift;
  if (final == '^') extra |= Ctrl;
  if (final == '@') extra |= Ctrl | Shift;
  for (const NumberedKey& entry : TildeKeys)
    if (entry.Number == p.Values[0])
      return PcKeyStep(consumed, entry.Key, modifiers | static_cast<unsigned>(extra));
  return Dropped(consumed);
}

// CSI X / CSI 1;m X and SS3 X / SS3 m X: the modifier is the last number, and
// a first number of two must be 1.
Step DecodeLetterKey(int consumed, const FinalKey* entry, const Parameters& p, unsigned modifiers) {
  if (entry == nullptr) return Dropped(consumed);
  if (p.Count == 2 && p.Values[0] > 1) return Dropped(consumed);
  int extra = p.Count == 0 ? 0 : ModifiersOfParameter(p.Values[p.Count - 1]);
  if (extra < 0) return Dropped(consumed);
  return PcKeyStep(consumed, entry->Key, modifiers | static_cast<unsigned>(extra));
}

Step DecodeCsi(int consumed, const Parameters& p, std::uint8_t final, unsigned modifiers) {
  if (!p.Usable) return Dropped(consumed);
  if (final == '~' || final == '$' || final == '^' || final == '@')
    return DecodeNumberedKey(consumed, p, final, modifiers);
  return DecodeLetterKey(consumed, FindFinal(CsiFinals, final), p, modifiers);
}

Step DecodeSs3(int consumed, const Parameters& p, std::uint8_t final, unsigned modifiers) {
  if (!p.Usable) return Dropped(consumed);
  if (const KeypadKey* pad = FindFinal(KeypadFinals, final))
    return OneKey(consumed, Key::Character(pad->Character));
  return DecodeLetterKey(consumed, FindFinal(Ss3Finals, final), p, modifiers);
}

// The Linux console's function keys F1..F5: CSI [ A .. CSI [ E.
Step ClassifyLinuxFunctionKey(const std::uint8_t* bytes, int length, bool settle, unsigned modifiers) {
  if (length == 3) return settle ? Dropped(3) : WaitForMore();
  std::uint8_t final = bytes[3];
  if (BreaksSequence(final)) return Dropped(3);
  if (final < 'A' || final > 'E') return Dropped(4);
  TermKeyCode key{static_cast<TermKey>(static_cast<int>(TermKey::F1) + (final - 'A')), NoModifier};
  return PcKeyStep(4, key, modifiers);
}

// ESC [ ... final (ECMA-48 CSI) or ESC O ... final (SS3), with digits and
// ";" between.  On its own after the timeout, ESC [ or ESC O is Alt with that
// character.
Step ClassifyControlSequence(const std::uint8_t* bytes, int length, bool settle, unsigned modifiers) {
  const bool csi = bytes[1] == '[';
  if (length == 2) {
    if (!settle) return WaitForMore();
    return OneKey(2, Key::ExtendedKey(csi ? 26 : 24));  // Alt-[ or Alt-O
  }
  if (csi && bytes[2] == '[') return ClassifyLinuxFunctionKey(bytes, length, settle, modifiers);
  for (int i = 2; i < length; ++i) {
    std::uint8_t byte = bytes[i];
    if (BreaksSequence(byte)) return Dropped(i);
    if (!IsFinal(byte)) continue;
    Parameters parameters = ReadParameters(bytes + 2, i - 2);
    return csi ? DecodeCsi(i + 1, parameters, byte, modifiers)
               : DecodeSs3(i + 1, parameters, byte, modifiers);
  }
  return settle ? Dropped(length) : WaitForMore();
}

int AltCodeOf(std::uint8_t byte) {
  if (byte >= 'a' && byte <= 'z') return AltLetterCodes[byte - 'a'];
  if (byte >= 'A' && byte <= 'Z') return AltLetterCodes[byte - 'A'];
  for (const AltCharacter& entry : AltOthers)
    if (entry.Character == byte) return entry.Code;
  for (const AltCharacter& entry : AltControls)
    if (entry.Character == byte) return entry.Code;
  return 0;
}

Step ClassifyEscape(const std::uint8_t* bytes, int length, bool settle);

// ESC ESC: Alt with the Esc key, or Alt with a key sequence (some terminals
// send ESC ESC [ A for Alt-Up).
Step ClassifyAltEscape(const std::uint8_t* bytes, int length, bool settle) {
  if (length == 2) return settle ? OneKey(2, Key::ExtendedKey(AltEscCode)) : WaitForMore();
  if (bytes[2] != '[' && bytes[2] != 'O') return OneKey(2, Key::ExtendedKey(AltEscCode));
  Step inner = ClassifyControlSequence(bytes + 1, length - 1, settle, Alt);
  if (!inner.Wait) inner.Consumed += 1;
  return inner;
}

Step ClassifyEscape(const std::uint8_t* bytes, int length, bool settle) {
  if (length == 1) return settle ? OneKey(1, Key::Character(Esc)) : WaitForMore();
  std::uint8_t next = bytes[1];
  if (next == '[' || next == 'O') return ClassifyControlSequence(bytes, length, settle, NoModifier);
  if (next == Esc) return ClassifyAltEscape(bytes, length, settle);
  if (int code = AltCodeOf(next); code != 0) return OneKey(2, Key::ExtendedKey(static_cast<std::uint8_t>(code)));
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
  for (int i = 1; i < length; ++i) {
    std::uint8_t low = i == 1 ? lead.FirstLow : 0x80;
    std::uint8_t high = i == 1 ? lead.FirstHigh : 0xBF;
    if (bytes[i] < low || bytes[i] > high) return Dropped(i);
  }
  const int total = lead.Continuations + 1;
  if (length < total) return settle ? Dropped(length) : WaitForMore();
  char32_t character = bytes[0] & (0x7F >> total);
  for (int i = 1; i < total; ++i) character = (character << 6) | (bytes[i] & 0x3Fu);
  int code = CodeOfCharacter(character);
  if (code < 32 || code == 127) return Dropped(total);
  return OneKey(total, Key::Character(static_cast<std::uint8_t>(code)));
}

Step Classify(const std::uint8_t* bytes, int length, bool settle) {
  if (bytes[0] == Esc) return ClassifyEscape(bytes, length, settle);
  if (bytes[0] >= 0x80) return ClassifyUtf8(bytes, length, settle);
  return OneKey(1, KeyOfByte(bytes[0]));
}

}  // namespace

// Classifies the pending bytes until they are used up or wait for more.  A
// sequence that is still open when the buffer is full stays in it, full,
// and the bytes after it are swallowed until its final byte.
int KeyDecoder::Feed(std::uint8_t byte, Key* keys) {
  if (Length == Capacity) {
    if (!BreaksSequence(byte)) {
      if (IsFinal(byte)) Length = 0;
      return 0;
    }
    Length = 0;  // the overlong sequence is dropped; the byte starts afresh
  }
  Bytes[Length++] = byte;
  int count = 0;
  while (Length > 0) {
    Step step = Classify(Bytes, Length, false);
    if (step.Wait) break;
    for (int k = 0; k < step.KeyCount && count < MaxKeysPerCall; ++k) keys[count++] = step.Keys[k];
    Length -= step.Consumed;
    std::memmove(Bytes, Bytes + step.Consumed, static_cast<std::size_t>(Length));
  }
  return count;
}

int KeyDecoder::Timeout(Key* keys) {
  int count = 0;
  if (Length == Capacity) Length = 0;  // an overlong sequence that never ended
  while (Length > 0) {
    Step step = Classify(Bytes, Length, true);
    for (int k = 0; k < step.KeyCount && count < MaxKeysPerCall; ++k) keys[count++] = step.Keys[k];
    Length -= step.Consumed;
    std::memmove(Bytes, Bytes + step.Consumed, static_cast<std::size_t>(Length));
  }
  return count;
}
