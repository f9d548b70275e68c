// Keys from the keyboard's queue, for the line editor, the key polling and
// the ends of the program.  Whatever the output holds goes out before the
// keyboard is waited on, so that a reader of redirected output has it all
// before the program waits for a key.
#include "console/keyboard_input.h"

#include <array>
#include <cstdint>

#include "numeric/numeric.h"
#include "platform/pc_keys.h"

namespace {

// The extended codes of the PC keyboard that a poll hands out; every other
// key without a character code (the enhanced keyboard's further
// combinations) gives nothing.
constexpr std::array<bool, 256> PolledExtendedCodes = [] {
  std::array<bool, 256> polled{};
  auto allow = [&polled](int first, int last) {
    for (int code = first; code <= last; ++code) polled[static_cast<std::size_t>(code)] = true;
  };
  allow(PcKey::F1, PcKey::F10);
  allow(PcKey::ShiftF1, PcKey::AltF10);  // Shift-, Ctrl-, Alt-F1..F10
  allow(PcKey::F11, PcKey::AltF12);      // F11, F12 and their Shift, Ctrl, Alt forms
  allow(PcKey::AltQ, PcKey::AltP);
  allow(PcKey::AltA, PcKey::AltL);
  allow(PcKey::AltZ, PcKey::AltM);
  allow(PcKey::Alt1, PcKey::AltEquals);  // Alt-1..Alt-0, Alt with - and =
  allow(PcKey::Home, PcKey::PageUp);     // Home, Up, PgUp
  allow(PcKey::Left, PcKey::Left);
  allow(PcKey::Right, PcKey::Right);
  allow(PcKey::End, PcKey::Delete);                // End, Down, PgDn, Ins, Del
  allow(PcKey::CtrlPrintScreen, PcKey::CtrlHome);  // Ctrl-PrtSc, Ctrl-Left, Ctrl-Right, Ctrl-End, Ctrl-PgDn, Ctrl-Home
  allow(PcKey::CtrlPageUp, PcKey::CtrlPageUp);
  allow(PcKey::ShiftTab, PcKey::ShiftTab);
  allow(PcKey::Ctrl2, PcKey::Ctrl2);
  return polled;
}();

String ExtendedKeyText(std::uint8_t code) {
  const char text[] = {0, static_cast<char>(code)};
  return String(std::string_view(text, 2));
}

// The poll's text for a key taken from the queue; false for a key that gives
// none (Ctrl-Break, an extended code outside the table).  A lost keyboard is
// the end of the program's input: the normal end.
bool KeyText(Key key, String& text) {
  switch (key.Kind) {
    case KeyKind::Character:
      if (key.Code == 0) return false;
      text = OneCharacter(key.Code);
      return true;
    case KeyKind::Extended:
      if (!PolledExtendedCodes[key.Code]) return false;
      text = ExtendedKeyText(key.Code);
      return true;
    case KeyKind::Break:
    case KeyKind::Resumed: return false;
    case KeyKind::Lost: break;
  }
  EndProgram();
}

}  // namespace

// The input cursor shows only while the editor waits for a key.  After a
// stop and continue the line shows itself again where the display does not.
Key KeyboardInput::TakeKey(LineView& line, bool insertMode) {
  for (;;) {
    Key key;
    if (Keys.KeyWaiting()) {
      key = Keys.TakeKey();
    } else {
      line.Waiting(insertMode);
      Output.Release();
      key = Keys.TakeKey();
      line.Waited();
    }
    if (key.Kind != KeyKind::Resumed) return key;
    line.Resumed();
  }
}

bool KeyboardInput::KeyWaiting() { return Keys.KeyWaiting(); }

String KeyboardInput::Poll() {
  String text;
  while (Keys.KeyWaiting()) {
    if (KeyText(Keys.TakeKey(), text)) return text;
  }
  Output.Release();  // a poll that finds nothing is the program waiting for a key
  return text;
}

// The same keys, one at a time, that a loop of polls would see; TakeKey
// waits in the kernel while none is there, so the wait costs no CPU.
void KeyboardInput::WaitForKey() {
  if (!Keys.KeyWaiting()) Output.Release();
  String text;
  while (!KeyText(Keys.TakeKey(), text)) {}
}

void KeyboardInput::DiscardTypedKeys() { Keys.DiscardKeys(); }

// Any key ends the wait, and so does a lost keyboard: there is nothing left
// to wait for.
void KeyboardInput::WaitForAnyKey() {
  Output.Release();
  while (Keys.TakeKey().Kind == KeyKind::Resumed) {}
}
