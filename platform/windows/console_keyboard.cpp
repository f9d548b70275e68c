// Console input records to PC keys.
//
// A key with a character gives that character in the PC character set, as
// the console's keyboard layout made it (AltGr's characters included); with
// Alt held it gives the PC's Alt code of that character instead.  A key
// without one gives its extended code from the table of its scan code, in
// the column of the modifiers held: Alt wins over Ctrl, Ctrl over Shift, as
// on the PC.  The keypad and the cursor block share their scan codes, so
// they give the same codes, as the PC's own keyboard does.
#include "platform/windows/console_keyboard.h"

#include <array>

#include "platform/cp437.h"
#include "platform/pc_keys.h"
#include "platform/windows/console_events.h"

namespace {

constexpr std::uint8_t CtrlC = 3;
constexpr std::uint8_t EscCode = 27;

// The PC's extended codes of a key without a character: plain, with Shift,
// with Ctrl, with Alt; 0 where the PC has none.
struct PcCodes {
  std::uint8_t Plain = 0, Shifted = 0, Control = 0, Alternate = 0;
};

struct ScanRow {
  std::uint8_t Scan;
  PcCodes Codes;
};

// Set-1 scan codes, as the console reports them.  Esc, Backspace, Tab and
// Enter have a character of their own but Alt-codes here, Tab also a Shift
// and a Ctrl code; the 2 key gives Ctrl-2 (NUL), the PrtSc key Ctrl-PrtSc.
constexpr ScanRow ScanRows[] = {
    {0x01, {0, 0, 0, PcKey::AltEsc}},
    {0x03, {0, 0, PcKey::Ctrl2, 0}},
    {0x0E, {0, 0, 0, PcKey::AltBackspace}},
    {0x0F, {0, PcKey::ShiftTab, PcKey::CtrlTab, PcKey::AltTab}},
    {0x1C, {0, 0, 0, PcKey::AltEnter}},
    {0x37, {0, 0, PcKey::CtrlPrintScreen, 0}},
    {0x3B, {PcKey::F1, PcKey::ShiftF1, PcKey::CtrlF1, PcKey::AltF1}},
    {0x3C, {PcKey::F2, PcKey::ShiftF2, PcKey::CtrlF2, PcKey::AltF2}},
    {0x3D, {PcKey::F3, PcKey::ShiftF3, PcKey::CtrlF3, PcKey::AltF3}},
    {0x3E, {PcKey::F4, PcKey::ShiftF4, PcKey::CtrlF4, PcKey::AltF4}},
    {0x3F, {PcKey::F5, PcKey::ShiftF5, PcKey::CtrlF5, PcKey::AltF5}},
    {0x40, {PcKey::F6, PcKey::ShiftF6, PcKey::CtrlF6, PcKey::AltF6}},
    {0x41, {PcKey::F7, PcKey::ShiftF7, PcKey::CtrlF7, PcKey::AltF7}},
    {0x42, {PcKey::F8, PcKey::ShiftF8, PcKey::CtrlF8, PcKey::AltF8}},
    {0x43, {PcKey::F9, PcKey::ShiftF9, PcKey::CtrlF9, PcKey::AltF9}},
    {0x44, {PcKey::F10, PcKey::ShiftF10, PcKey::CtrlF10, PcKey::AltF10}},
    {0x47, {PcKey::Home, PcKey::Home, PcKey::CtrlHome, PcKey::AltHome}},
    {0x48, {PcKey::Up, PcKey::Up, PcKey::CtrlUp, PcKey::AltUp}},
    {0x49, {PcKey::PageUp, PcKey::PageUp, PcKey::CtrlPageUp, PcKey::AltPageUp}},
    {0x4B, {PcKey::Left, PcKey::Left, PcKey::CtrlLeft, PcKey::AltLeft}},
    {0x4C, {PcKey::KeypadCenter, PcKey::KeypadCenter, 0, 0}},
    {0x4D, {PcKey::Right, PcKey::Right, PcKey::CtrlRight, PcKey::AltRight}},
    {0x4F, {PcKey::End, PcKey::End, PcKey::CtrlEnd, PcKey::AltEnd}},
    {0x50, {PcKey::Down, PcKey::Down, PcKey::CtrlDown, PcKey::AltDown}},
    {0x51, {PcKey::PageDown, PcKey::PageDown, PcKey::CtrlPageDown, PcKey::AltPageDown}},
    {0x52, {PcKey::Insert, PcKey::Insert, PcKey::CtrlInsert, PcKey::AltInsert}},
    {0x53, {PcKey::Delete, PcKey::Delete, PcKey::CtrlDelete, PcKey::AltDelete}},
    {0x57, {PcKey::F11, PcKey::ShiftF11, PcKey::CtrlF11, PcKey::AltF11}},
    {0x58, {PcKey::F12, PcKey::ShiftF12, PcKey::CtrlF12, PcKey::AltF12}},
};

constexpr std::array<PcCodes, 256> CodesByScan = [] {
  std::array<PcCodes, 256> table{};
  for (const ScanRow& row : ScanRows) table[row.Scan] = row.Codes;
  return table;
}();

bool Held(DWORD state, DWORD keys) { return (state & keys) != 0; }

bool IsLoneModifier(WORD virtualKey) {
  switch (virtualKey) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_LMENU:
    case VK_RMENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN:
    case VK_APPS: return true;
    default: return false;
  }
}

// A character in the PC character set; false for one it lacks.  ASCII,
// its control codes included, is the same in both.
bool CharacterKey(wchar_t character, Key& key) {
  const int code = character < 128 ? character : CodeOfCharacter(static_cast<char32_t>(character));
  if (code <= 0 || code > 255) return false;
  key = Key::Character(static_cast<std::uint8_t>(code));
  return true;
}

bool ExtendedKey(std::uint8_t code, Key& key) {
  if (code == 0) return false;
  key = Key::ExtendedKey(code);
  return true;
}

}  // namespace

bool KeyOfRecord(const KEY_EVENT_RECORD& record, Key& key) {
  const wchar_t character = record.uChar.UnicodeChar;
  const WORD virtualKey = record.wVirtualKeyCode;
  // Alt and keypad digits: the console composes the character and hands it
  // over with the release of Alt.
  if (!record.bKeyDown) return virtualKey == VK_MENU && character != 0 && CharacterKey(character, key);
  // Ctrl-Break reaches the program as the console's control event.
  if (IsLoneModifier(virtualKey) || virtualKey == VK_CANCEL) return false;

  const DWORD state = record.dwControlKeyState;
  const bool alt = Held(state, LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED);
  const bool ctrl = Held(state, LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED);
  const bool shift = Held(state, SHIFT_PRESSED);
  // AltGr is Ctrl and Alt together: its characters are typed characters.
  if (alt && ctrl && character != 0) return CharacterKey(character, key);
  // Alt with keypad digits composes a character, given on Alt's release.
  if (alt && virtualKey >= VK_NUMPAD0 && virtualKey <= VK_NUMPAD9) return false;

  const PcCodes& codes = CodesByScan[record.wVirtualScanCode & 0xFF];
  if (alt) {
    if (character > 0 && character < 128)
      if (const std::uint8_t code = PcKey::AltCodeOfCharacter(static_cast<std::uint8_t>(character)); code != 0)
        return ExtendedKey(code, key);
    return ExtendedKey(codes.Alternate, key);
  }
  const bool tabWithModifier = virtualKey == VK_TAB && (shift || ctrl);
  if (character != 0 && !tabWithModifier) return CharacterKey(character, key);
  // A console on a terminal hands Esc over without its character.
  if (virtualKey == VK_ESCAPE) {
    key = Key::Character(EscCode);
    return true;
  }
  return ExtendedKey(ctrl ? codes.Control : shift ? codes.Shifted : codes.Plain, key);
}

ConsoleKeyboard::ConsoleKeyboard(HANDLE input) : Input(input) {
  Lost = input == nullptr || input == INVALID_HANDLE_VALUE;
}

void ConsoleKeyboard::Push(Key key) {
  Queue[(Head + Count) % QueueCapacity] = key;
  ++Count;
}

Key ConsoleKeyboard::Pop() {
  const Key key = Queue[Head];
  Head = (Head + 1) % QueueCapacity;
  --Count;
  return key;
}

// Only as many records are read as the queue has room for, so no typed key
// is dropped: the console keeps the rest.
void ConsoleKeyboard::ReadRecords() {
  while (HasRoom() && !Lost) {
    if (RepeatsLeft > 0) {
      Push(Repeated);
      --RepeatsLeft;
      continue;
    }
    DWORD waiting = 0;
    if (!GetNumberOfConsoleInputEvents(Input, &waiting)) {
      Lost = true;
      return;
    }
    if (waiting == 0) return;
    INPUT_RECORD record;
    DWORD read = 0;
    if (!ReadConsoleInputW(Input, &record, 1, &read) || read == 0) {
      Lost = true;
      return;
    }
    Key key;
    if (record.EventType != KEY_EVENT || !KeyOfRecord(record.Event.KeyEvent, key)) continue;
    Repeated = key;
    RepeatsLeft = record.Event.KeyEvent.wRepeatCount > 0 ? record.Event.KeyEvent.wRepeatCount : 1;
  }
}

// The control events come after the records read with them.  Ctrl-C is the
// key of code 3, as the console gives it while it does not take it itself.
void ConsoleKeyboard::Gather() {
  ReadRecords();
  const ConsoleEventCounts events = TakeConsoleEvents();
  CtrlCLeft += events.CtrlC;
  BreaksLeft += events.Breaks;
  for (; CtrlCLeft > 0 && HasRoom(); --CtrlCLeft) Push(Key::Character(CtrlC));
  for (; BreaksLeft > 0 && HasRoom(); --BreaksLeft) Push(Key::BreakKey());
}

void ConsoleKeyboard::Wait() {
  HANDLE handles[2] = {Input, ConsoleEventWake()};
  const DWORD count = handles[1] != nullptr ? 2 : 1;
  if (WaitForMultipleObjects(count, handles, FALSE, INFINITE) == WAIT_FAILED) Lost = true;
}

bool ConsoleKeyboard::KeyWaiting() {
  Gather();
  return Count > 0 || Lost;
}

Key ConsoleKeyboard::TakeKey() {
  for (;;) {
    Gather();
    if (Count > 0) return Pop();
    if (Lost) return Key::LostKey();
    Wait();
  }
}

// Keys typed ahead include those still in the console's buffer, and the
// control events not yet taken.
void ConsoleKeyboard::DiscardKeys() {
  if (!Lost) FlushConsoleInputBuffer(Input);
  TakeConsoleEvents();
  Head = Count = 0;
  RepeatsLeft = CtrlCLeft = BreaksLeft = 0;
}
