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

bool IsWordCharacter(std::uint8_t code) {
  return (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z') || (code >= '0' && code <= '9');
}

// The text has changed from `from` on, or the cursor has moved.
void Refresh(LineEditor& editor, int from) { editor.View.Show(editor.Shown(), from); }

void MoveTo(LineEditor& editor, int index) {
  editor.Cursor = index;
  Refresh(editor, editor.Length);
}

// ---------------------------------------------------------------------------
// Editing.

// Inserts or overwrites at the cursor; a result beyond 255 characters drops
// all of them and sounds the bell.
void PutCharacters(LineEditor& editor, const std::uint8_t* codes, int count) {
  if (count == 0) return;
  int length = editor.InsertMode ? editor.Length + count : std::max(editor.Length, editor.Cursor + count);
  if (length > LineLimit) {
    SoundBell();
    return;
  }
  int from = editor.Cursor;
  if (editor.InsertMode)
    std::memmove(editor.Text + from + count, editor.Text + from, static_cast<std::size_t>(editor.Length - from));
  std::memcpy(editor.Text + from, codes, static_cast<std::size_t>(count));
  editor.Length = length;
  editor.Cursor = from + count;
  Refresh(editor, from);
}

void PutBatch(LineEditor& editor) {
  int count = editor.BatchLength;
  editor.BatchLength = 0;
  PutCharacters(editor, editor.Batch, count);
}

void DeleteAt(LineEditor& editor, int index) {
  std::memmove(editor.Text + index, editor.Text + index + 1, static_cast<std::size_t>(editor.Length - index - 1));
  --editor.Length;
  Refresh(editor, index);
}

void Backspace(LineEditor& editor) {
  if (editor.Length == 0) return;
  if (editor.Cursor > 0) --editor.Cursor;
  DeleteAt(editor, editor.Cursor);
}

void TabToStop(LineEditor& editor) {
  static constexpr std::uint8_t Blanks[TabWidth] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  PutCharacters(editor, Blanks, TabWidth - editor.Cursor % TabWidth);
}

void Right(LineEditor& editor) {
  static constexpr std::uint8_t Blank[] = {' '};
  if (editor.Cursor < editor.Length) {
    MoveTo(editor, editor.Cursor + 1);
  } else {
    PutCharacters(editor, Blank, 1);
  }
}

int WordLeftOf(const LineEditor& editor) {
  int i = editor.Cursor;
  while (i > 0 && !IsWordCharacter(editor.Text[i - 1])) --i;
  while (i > 0 && IsWordCharacter(editor.Text[i - 1])) --i;
  return i;
}

int WordRightOf(const LineEditor& editor) {
  int i = editor.Cursor;
  while (i < editor.Length && IsWordCharacter(editor.Text[i])) ++i;
  while (i < editor.Length && !IsWordCharacter(editor.Text[i])) ++i;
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
void Act(LineEditor& editor, Action action) {
  if (TurnsInsertModeOff(action)) editor.InsertMode = false;
  switch (action) {
    case Action::Backspace: Backspace(editor); break;
    case Action::Delete:
      if (editor.Cursor < editor.Length) DeleteAt(editor, editor.Cursor);
      break;
    case Action::Tab: TabToStop(editor); break;
    case Action::Erase:
      editor.Length = 0;
      editor.Cursor = 0;
      Refresh(editor, 0);
      break;
    case Action::EraseToEnd:
      editor.Length = editor.Cursor;
      Refresh(editor, editor.Cursor);
      break;
    case Action::Home: MoveTo(editor, 0); break;
    case Action::End: MoveTo(editor, editor.Length); break;
    case Action::Left: MoveTo(editor, std::max(0, editor.Cursor - 1)); break;
    case Action::Right: Right(editor); break;
    case Action::WordLeft: MoveTo(editor, WordLeftOf(editor)); break;
    case Action::WordRight: MoveTo(editor, WordRightOf(editor)); break;
    case Action::SwitchMode: editor.InsertMode = !editor.InsertMode; break;
    case Action::LabelLine:
      ToggleKeyLabelLine();
      MoveTo(editor, editor.Cursor);
      break;
    case Action::Bell: SoundBell(); break;
    default: break;
  }
}

String Finished(LineEditor& editor) {
  editor.View.Finish(editor.Shown());
  return String(editor.Shown().View());
}

[[noreturn]] void BreakOff(LineEditor& editor) {
  MoveTo(editor, editor.Length);
  editor.View.Finish(editor.Shown());
  BreakProgram();
}

[[noreturn]] void InputEnded(LineEditor& editor, const void* endOfInputAt) {
  editor.View.Finish(editor.Shown());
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
  LineEditor editor(console.Output.Line());
  editor.View.Begin();
  for (;;) {
    Key key = input.TakeKey(editor.View, editor.InsertMode);
    if (IsEscAndCharacter(key)) {
      PutBatch(editor);
      Act(editor, ControlActions[Esc]);
      key = Key::Character(key.AfterEsc);
    }
    Action action = ActionOf(key);
    if (action == Action::Type) {
      editor.Batch[editor.BatchLength++] = key.Code;
      if (editor.BatchLength == BatchLimit || !input.KeyWaiting()) PutBatch(editor);
      continue;
    }
    PutBatch(editor);
    switch (action) {
      case Action::Enter: return Finished(editor);
      case Action::Break: BreakOff(editor);
      case Action::EndOfInput: InputEnded(editor, endOfInputAt);
      default: Act(editor, action); break;
    }
  }
}
