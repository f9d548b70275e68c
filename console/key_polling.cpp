// Key polling: the one-key reads of the factor listing and the calculator.
// They take keys from the same queue as the line editor, so a key one of
// them has not consumed is there for the other.
#include <array>
#include <cstdint>

#include "console/console.h"
#include "console/line_editor.h"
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
  allow(PcKey::ShiftF1, PcKey::AltF10);   // Shift-, Ctrl-, Alt-F1..F10
  allow(PcKey::F11, PcKey::AltF12);       // F11, F12 and their Shift, Ctrl, Alt forms
  allow(PcKey::AltQ, PcKey::AltP);
  allow(PcKey::AltA, PcKey::AltL);
  allow(PcKey::AltZ, PcKey::AltM);
  allow(PcKey::Alt1, PcKey::AltEquals);   // Alt-1..Alt-0, Alt with - and =
  allow(PcKey::Home, PcKey::PageUp);      // Home, Up, PgUp
  allow(PcKey::Left, PcKey::Left);
  allow(PcKey::Right, PcKey::Right);
  allow(PcKey::End, PcKey::Delete);       // End, Down, PgDn, Ins, Del
  allow(PcKey::CtrlPrintScreen, PcKey::CtrlHome);  // Ctrl-PrtSc, Ctrl-Left, Ctrl-Right, Ctrl-End, Ctrl-PgDn, Ctrl-Home
  allow(PcKey::CtrlPageUp, PcKey::CtrlPageUp);
  allow(PcKey::ShiftTab, PcKey::ShiftTab);
  allow(PcKey::Ctrl2, PcKey::Ctrl2);
  return polled;
}();

String OneCharacter(std::uint8_t code) {
  const char text[] = {static_cast<char>(code)};
  return String(std::string_view(text, 1));
}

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
      return false;
    case KeyKind::Lost:
      break;
  }
  EndProgram();
}

// Redirected input: the next byte, never nothing; the end of it is the
// normal end of the program.  An interrupt is Ctrl-Break, which a poll drops.
String NextInputByte(const Platform& machine) {
  ForgetLineEnd();
  int byte = machine.StandardInput->ReadByte();
  while (byte == StreamInterrupted) byte = machine.StandardInput->ReadByte();
  if (byte == EndOfStream) EndProgram();
  return OneCharacter(static_cast<std::uint8_t>(byte));
}

}  // namespace

String PollKey() {
  const Platform& machine = ConsolePlatform();
  if (!machine.InputIsConsole) return NextInputByte(machine);
  String text;
  while (machine.Keys->KeyWaiting()) {
    if (KeyText(machine.Keys->TakeKey(), text)) return text;
  }
  return text;
}

void WaitForKey() {
  const Platform& machine = ConsolePlatform();
  if (!machine.InputIsConsole) {
    NextInputByte(machine);
    return;
  }
  // The same keys, one at a time, that a loop of polls would see; TakeKey
  // waits in the kernel while none is there, so the wait costs no CPU.
  String text;
  while (!KeyText(machine.Keys->TakeKey(), text)) {
  }
}

