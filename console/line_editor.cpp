// The line editor: one typed line of up to 255 characters.
//
// The editor keeps the text, its own cursor index, the insert mode and the
// batch of typed characters not yet in the text.  It takes its keys from the
// console's input and hands every change to the output's view of the line
// (console/console_output.h), which shows it on the screen, on a dumb
// terminal's row, or, on a byte stream, once the line is finished.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "console/console_run.h"
#include "console/line_editor.h"
#include "console/screen_output.h"
#include "numeric/code_address.h"
#include "numeric/run_time_error.h"
#include "platform/pc_keys.h"

namespace {

constexpr int LineLimit = String::Capacity;
constexpr int BatchLimit = 16;
constexpr int TabWidth = 8;
constexpr std::uint8_t Esc = 27;

// Only the first Length bytes of the text and the first BatchLength of the
// batch are ever read, so neither is cleared when a line begins.
struct LineEditor {
  explicit LineEditor(LineView& view) : View(view) {}

  std::uint8_t Text[LineLimit];
  int Length = 0;
  int Cursor = 0;  // 0..Length
  bool InsertMode = false;
  std::uint8_t Batch[BatchLimit];  // typed ahead, not yet in the text
  int BatchLength = 0;
  LineView& View;

  EditedLine Shown() const { return {Text, Length, Cursor}; }
};

enum class Action {
  Type,
  Enter,
  Backspace,
  Delete,
  Tab,
  Erase,
  EraseToEnd,
  Home,
  End,
  Left,
  Right,
  WordLeft,
  WordRight,
  SwitchMode,
  LabelLine,
  ModeOff,
  Break,
  EndOfInput,
  Bell,
  Ignore,
};

// Codes 0..31 typed as characters.
constexpr Action ControlActions[32] = {
    Action::Ignore,    Action::Type,       Action::WordLeft,   Action::Break,  // 0..3
    Action::Type,      Action::EraseToEnd, Action::WordRight,  Action::Bell,   // 4..7
    Action::Backspace, Action::Tab,        Action::ModeOff,    Action::Home,   // 8..11
    Action::Bell,      Action::Enter,      Action::End,        Action::Type,   // 12..15
    Action::Type,      Action::Type,       Action::SwitchMode, Action::Type,   // 16..19
    Action::LabelLine, Action::Erase,      Action::Type,       Action::Type,   // 20..23
    Action::Type,      Action::Type,       Action::Type,       Action::Erase,  // 24..27
    Action::Right,     Action::Left,       Action::Bell,       Action::Bell,   // 28..31
};

// The PC keyboard's extended codes, for the keys without a character code.
Action ExtendedAction(std::uint8_t code) {
  switch (code) {
    case PcKey::Home: return Action::Home;
    case PcKey::Left: return Action::Left;
    case PcKey::Right: return Action::Right;
    case PcKey::End: return Action::End;
    case PcKey::Insert: return Action::SwitchMode;
    case PcKey::Delete: return Action::Delete;
    case PcKey::CtrlLeft: return Action::WordLeft;
    case PcKey::CtrlRight: return Action::WordRight;
    case PcKey::CtrlEnd: return Action::EraseToEnd;
    case PcKey::Up:
    case PcKey::Down:
    case PcKey::CtrlHome:
    case PcKey::CtrlPageDown:
    case PcKey::PageUp:
    case PcKey::PageDown:
    case PcKey::CtrlPageUp:
    case PcKey::ShiftTab:
    case PcKey::CtrlPrintScreen:
    case PcKey::Ctrl2: return Action::Bell;
    default: break;
  }
  auto in = [code](std::uint8_t first, std::uint8_t last) { return code >= first && code <= last; };
  bool altLetter = in(PcKey::AltQ, PcKey::AltP) || in(PcKey::AltA, PcKey::AltL) || in(PcKey::AltZ, PcKey::AltM);
  bool altDigit = in(PcKey::Alt1, PcKey::AltEquals);  // Alt with 1..0, - and =
  bool modifiedFunction = in(PcKey::ShiftF1, PcKey::AltF10) || in(PcKey::ShiftF11, PcKey::AltF12);
  if (altLetter || altDigit || modifiedFunction) return Action::Bell;
  return Action::Ignore;  // F1..F12 and the keys the editor has no use for
}

Action ActionOf(Key key) {
  switch (key.Kind) {
    case KeyKind::Character: return key.Code < 32 ? ControlActions[key.Code] : Action::Type;
    case KeyKind::Extended: return ExtendedAction(key.Code);
    case KeyKind::Break: return Action::Break;
    case KeyKind::Lost: return Action::EndOfInput;
    case KeyKind::Resumed: break;
  }
  return Action::Ignore;
}

bool IsWordCharacter(std::uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The text has changed from `from` on, or the cursor has moved.
void Refresh(LineEditor& e, int from) { e.View.Show(e.Shown(), from); }

void MoveTo(LineEditor& e, int index) {
  e.Cursor = index;
  Refresh(e, e.Length);
}

// ---------------------------------------------------------------------------
// Editing.

// Inserts or overwrites at the cursor; a result beyond 255 characters drops
// all of them and sounds the bell.
void PutCharacters(LineEditor& e, const std::uint8_t* codes, int count) {
  if (count == 0) return;
  int length = e.InsertMode ? e.Length + count : std::max(e.Length, e.Cursor + count);
  if (length > LineLimit) {
    SoundBell();
    return;
  }
  int from = e.Cursor;
  if (e.InsertMode) std::memmove(e.Text + from + count, e.Text + from, static_cast<std::size_t>(e.Length - from));
  std::memcpy(e.Text + from, codes, static_cast<std::size_t>(count));
  e.Length = length;
  e.Cursor = from + count;
  Refresh(e, from);
}

void PutBatch(LineEditor& e) {
  int count = e.BatchLength;
  e.BatchLength = 0;
  PutCharacters(e, e.Batch, count);
}

void DeleteAt(LineEditor& e, int index) {
  std::memmove(e.Text + index, e.Text + index + 1, static_cast<std::size_t>(e.Length - index - 1));
  --e.Length;
  Refresh(e, index);
}

void Backspace(LineEditor& e) {
  if (e.Length == 0) return;
  if (e.Cursor > 0) --e.Cursor;
  DeleteAt(e, e.Cursor);
}

void TabToStop(LineEditor& e) {
  static constexpr std::uint8_t Blanks[TabWidth] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  PutCharacters(e, Blanks, TabWidth - e.Cursor % TabWidth);
}

void Right(LineEditor& e) {
  static constexpr std::uint8_t Blank[] = {' '};
  if (e.Cursor < e.Length) {
    MoveTo(e, e.Cursor + 1);
  } else {
    PutCharacters(e, Blank, 1);
  }
}

int WordLeftOf(const LineEditor& e) {
  int i = e.Cursor;
  while (i > 0 && !IsWordCharacter(e.Text[i - 1])) --i;
  while (i > 0 && IsWordCharacter(e.Text[i - 1])) --i;
  return i;
}

int WordRightOf(const LineEditor& e) {
  int i = e.Cursor;
  while (i < e.Length && IsWordCharacter(e.Text[i])) ++i;
  while (i < e.Length && !IsWordCharacter(e.Text[i])) ++i;
  return i;
}

bool TurnsInsertModeOff(Action action) {
  switch (action) {
    case Action::Erase:
    case Action::EraseToEnd:
    case Action::Home:
    case Action::End:
    case Action::Left:
    case Action::Right:
    case Action::WordLeft:
    case Action::WordRight:
    case Action::ModeOff: return true;
    default: return false;
  }
}

// Every key but the typed characters, Enter, the break and the end of input.
void Act(LineEditor& e, Action action) {
  if (TurnsInsertModeOff(action)) e.InsertMode = false;
  switch (action) {
    case Action::Backspace: Backspace(e); break;
    case Action::Delete:
      if (e.Cursor < e.Length) DeleteAt(e, e.Cursor);
      break;
    case Action::Tab: TabToStop(e); break;
    case Action::Erase:
      e.Length = 0;
      e.Cursor = 0;
      Refresh(e, 0);
      break;
    case Action::EraseToEnd:
      e.Length = e.Cursor;
      Refresh(e, e.Cursor);
      break;
    case Action::Home: MoveTo(e, 0); break;
    case Action::End: MoveTo(e, e.Length); break;
    case Action::Left: MoveTo(e, std::max(0, e.Cursor - 1)); break;
    case Action::Right: Right(e); break;
    case Action::WordLeft: MoveTo(e, WordLeftOf(e)); break;
    case Action::WordRight: MoveTo(e, WordRightOf(e)); break;
    case Action::SwitchMode: e.InsertMode = !e.InsertMode; break;
    case Action::LabelLine:
      ToggleKeyLabelLine();
      MoveTo(e, e.Cursor);
      break;
    case Action::Bell: SoundBell(); break;
    default: break;
  }
}

String Finished(LineEditor& e) {
  e.View.Finish(e.Shown());
  return String(e.Shown().View());
}

[[noreturn]] void BreakOff(LineEditor& e) {
  MoveTo(e, e.Length);
  e.View.Finish(e.Shown());
  BreakProgram();
}

[[noreturn]] void InputEnded(LineEditor& e, const void* endOfInputAt) {
  e.View.Finish(e.Shown());
  RaiseRunTimeError(InputPastEndOfFile, endOfInputAt);
}

// An Alt key that came as Esc and a character, whose Alt form has no use
// on the line (a bell or nothing): the Esc key and then that character, as
// the user of a terminal multiplexer, which passes a quick Esc together with
// the next key, meant it.
bool IsEscAndCharacter(Key key) {
  if (key.Kind != KeyKind::Extended || key.AfterEsc == 0) return false;
  const Action action = ExtendedAction(key.Code);
  return action == Action::Bell || action == Action::Ignore;
}

}  // namespace

String ReadInputLine(const void* endOfInputAt) {
  ConsoleRun& console = TheConsole();
  ConsoleInput& input = console.Input;
  LineEditor e(console.Output.Line());
  e.View.Begin();
  for (;;) {
    Key key = input.TakeKey(e.View, e.InsertMode);
    if (IsEscAndCharacter(key)) {
      PutBatch(e);
      Act(e, ControlActions[Esc]);
      key = Key::Character(key.AfterEsc);
    }
    Action action = ActionOf(key);
    if (action == Action::Type) {
      e.Batch[e.BatchLength++] = key.Code;
      if (e.BatchLength == BatchLimit || !input.KeyWaiting()) PutBatch(e);
      continue;
    }
    PutBatch(e);
    switch (action) {
      case Action::Enter: return Finished(e);
      case Action::Break: BreakOff(e);
      case Action::EndOfInput: InputEnded(e, endOfInputAt);
      default: Act(e, action); break;
    }
  }
}
