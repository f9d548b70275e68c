// The line editor: one typed line of up to 255 characters, edited in place on
// the screen where the cursor stood when the line began.
//
// The editor keeps the text and its own cursor index; the screen is brought
// up to date after every change by writing the text again from the first
// changed position.  Character i of the line sits i cells after the line's
// start, counting across rows, so the start row is all it needs to find any
// character; when the text area scrolls under the line, the start row moves
// up with it.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "console/console.h"
#include "console/line_editor.h"

namespace {

constexpr int LineLimit = String::Capacity;
constexpr int BatchLimit = 16;
constexpr int TabWidth = 8;

struct LineEditor {
  std::uint8_t Text[LineLimit] = {};
  int Length = 0;
  int Cursor = 0;  // 0..Length
  bool InsertMode = false;
  std::uint8_t Batch[BatchLimit] = {};  // typed ahead, not yet in the text
  int BatchLength = 0;
  bool FromStream = false;  // redirected standard input
  // Where the line is shown: on the screen, on a dumb terminal's row as it is
  // edited, or (standard output redirected to a file or pipe) only once
  // finished.
  enum class Shown { Screen, DumbTerminal, AtTheEnd } Where = Shown::Screen;
  int StartRow = 1;         // the cell of character 0; the row may scroll off the top
  int StartColumn = 1;
  int ShownLength = 0;  // how much of the line the screen shows
  // The dumb terminal's row: from column Room back, a window on the text
  // from WindowStart on, as Echoed says it shows; the terminal's cursor on
  // column EchoColumn of the window.
  int Room = 0;
  int WindowStart = 0;
  std::uint8_t Echoed[LineLimit] = {};
  int EchoedLength = 0;
  int EchoColumn = 0;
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
    Action::Ignore,     Action::Type,       Action::WordLeft,   Action::Break,       // 0..3
    Action::Type,       Action::EraseToEnd, Action::WordRight,  Action::Bell,        // 4..7
    Action::Backspace,  Action::Tab,        Action::ModeOff,    Action::Home,        // 8..11
    Action::Bell,       Action::Enter,      Action::End,        Action::Type,        // 12..15
    Action::Type,       Action::Type,       Action::SwitchMode, Action::Type,        // 16..19
    Action::LabelLine,  Action::Erase,      Action::Type,       Action::Type,        // 20..23
    Action::Type,       Action::Type,       Action::Type,       Action::Erase,       // 24..27
    Action::Right,      Action::Left,       Action::Bell,       Action::Bell,        // 28..31
};

// The PC keyboard's extended codes, for the keys without a character code.
Action ExtendedAction(std::uint8_t code) {
  switch (code) {
    case 71: return Action::Home;
    case 75: return Action::Left;
    case 77: return Action::Right;
    case 79: return Action::End;
    case 82: return Action::SwitchMode;
    case 83: return Action::Delete;
    case 115: return Action::WordLeft;
    case 116: return Action::WordRight;
    case 117: return Action::EraseToEnd;
    case 72:   // Up
    case 80:   // Down
    case 119:  // Ctrl-Home
    case 118:  // Ctrl-PgDn
    case 73:   // PgUp
    case 81:   // PgDn
    case 132:  // Ctrl-PgUp
    case 15:   // Shift-Tab
    case 114:  // Ctrl-PrtSc
    case 3:    // Ctrl-2
      return Action::Bell;
    default: break;
  }
  bool altLetter = (code >= 16 && code <= 25) || (code >= 30 && code <= 38) || (code >= 44 && code <= 50);
  bool altDigit = code >= 120 && code <= 131;             // Alt with 1..0, - and =
  bool modifiedFunction = (code >= 84 && code <= 113) ||  // Shift, Ctrl, Alt with F1..F10
                          (code >= 135 && code <= 140);   // and with F11, F12
  if (altLetter || altDigit || modifiedFunction) return Action::Bell;
  return Action::Ignore;  // F1..F12 and the keys the editor has no use for
}

Action ActionOf(Key key) {
  switch (key.Kind) {
    case KeyKind::Character: return key.Code < 32 ? ControlActions[key.Code] : Action::Type;
    case KeyKind::Extended: return ExtendedAction(key.Code);
    case KeyKind::Break: return Action::Break;
    case KeyKind::Lost: return Action::EndOfInput;
  }
  return Action::Ignore;
}

bool IsWordCharacter(std::uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// ---------------------------------------------------------------------------
// Keys.

// The stream whose last byte was a carriage return: a line feed straight
// after it belongs to the same line end.
const ByteInput* ReturnEndedLineOf = nullptr;

// Redirected input, one byte a key.  A line feed ends the line like Enter,
// except after a carriage return, so that files with CR LF and with LF line
// ends both read one line per line.
Key StreamKey() {
  ByteInput* input = ConsolePlatform().StandardInput;
  for (;;) {
    int byte = input->ReadByte();
    if (byte == EndOfStream) return Key::LostKey();
    if (byte == StreamInterrupted) return Key::BreakKey();
    bool afterReturn = ReturnEndedLineOf == input;
    ReturnEndedLineOf = byte == 13 ? input : nullptr;
    if (byte != 10) return Key::Character(static_cast<std::uint8_t>(byte));
    if (!afterReturn) return Key::Character(13);
  }
}

// The next key; the input cursor shows only while the editor waits for one.
Key NextKey(const LineEditor& e) {
  if (e.FromStream) return StreamKey();
  Keyboard& keys = *ConsolePlatform().Keys;
  if (keys.KeyWaiting() || e.Where != LineEditor::Shown::Screen) return keys.TakeKey();
  ShowInputCursor(e.InsertMode);
  Key key = keys.TakeKey();
  HideInputCursor();
  return key;
}

// Redirected input counts as always waiting: its batch fills to 16 characters
// or up to the next editing code.
bool KeyWaiting(const LineEditor& e) { return e.FromStream || ConsolePlatform().Keys->KeyWaiting(); }

int RowOf(const LineEditor& e, int index) { return e.StartRow + (e.StartColumn - 1 + index) / Console().Width; }
int ColumnOf(const LineEditor& e, int index) { return 1 + (e.StartColumn - 1 + index) % Console().Width; }

// Puts the console's cursor on the cell of character `index`.  The cell after
// a text that fills the bottom row lies below the text area: the area
// scrolls first, so the cursor never rests past the last column.
void PlaceCursorAt(LineEditor& e, int index) {
  int bottom = Console().Height - 1;
  while (RowOf(e, index) > bottom) {
    MoveCursor(bottom, 1);
    NewLine();
    --e.StartRow;
  }
  if (RowOf(e, index) < 1) {  // the line's start has scrolled off the top
    MoveCursor(1, 1);
    return;
  }
  MoveCursor(RowOf(e, index), ColumnOf(e, index));
}

// The first character whose row is still on the screen.
int FirstShownIndex(const LineEditor& e) {
  return std::max(0, (1 - e.StartRow) * Console().Width - (e.StartColumn - 1));
}

// ---------------------------------------------------------------------------
// A dumb terminal: the line on one row, edited with backspaces and by
// writing characters again.  A text longer than the row shows as a window
// that holds the cursor, moved on by half a row at a time.

// The terminal's cursor to `column` of the window: back with backspaces,
// forward by writing again what the row shows.
void EchoMoveTo(LineEditor& e, int column) {
  for (; e.EchoColumn > column; --e.EchoColumn) EchoBackspace();
  for (; e.EchoColumn < column; ++e.EchoColumn) EchoGlyph(e.EchoColumn < e.EchoedLength ? e.Echoed[e.EchoColumn] : ' ');
}

void EchoRefresh(LineEditor& e) {
  if (e.Length <= e.Room) {
    e.WindowStart = 0;
  } else if (e.Cursor < e.WindowStart || e.Cursor > e.WindowStart + e.Room) {
    e.WindowStart = std::max(0, e.Cursor - e.Room / 2);
  }
  const int visible = std::min(e.Room, e.Length - e.WindowStart);
  auto wanted = [&](int column) { return column < visible ? e.Text[e.WindowStart + column] : std::uint8_t{' '}; };
  auto echoed = [&](int column) { return column < e.EchoedLength ? e.Echoed[column] : std::uint8_t{' '}; };
  const int span = std::max(visible, e.EchoedLength);
  int first = 0;
  while (first < span && wanted(first) == echoed(first)) ++first;
  int last = span;
  while (last > first && wanted(last - 1) == echoed(last - 1)) --last;
  if (first < last) {
    EchoMoveTo(e, first);
    for (int column = first; column < last; ++column) EchoGlyph(wanted(column));
    e.EchoColumn = last;
  }
  for (int column = 0; column < visible; ++column) e.Echoed[column] = wanted(column);
  e.EchoedLength = visible;
  EchoMoveTo(e, e.Cursor - e.WindowStart);
}

// The whole line on the terminal when it is finished: the rest of the row,
// or, for a line the row held only a window of, the row written again with
// all of it.
void EchoFinish(LineEditor& e) {
  if (e.WindowStart == 0 && e.Length <= e.Room) {
    EchoMoveTo(e, e.Length);
  } else {
    EchoRowStart();
    for (int i = 0; i < e.Length; ++i) EchoGlyph(e.Text[i]);
  }
  EchoLineDone(std::string_view(reinterpret_cast<const char*>(e.Text), static_cast<std::size_t>(e.Length)));
  UpdateDisplay();
}

// ---------------------------------------------------------------------------
// The screen.

// Writes the line again from `from` (blanking what it no longer covers) and
// puts the cursor back at its index.
void Refresh(LineEditor& e, int from) {
  if (e.Where == LineEditor::Shown::DumbTerminal) {
    EchoRefresh(e);
    UpdateDisplay();
    return;
  }
  if (e.Where == LineEditor::Shown::AtTheEnd) return;
  int end = std::max(e.Length, e.ShownLength);
  from = std::max(from, FirstShownIndex(e));
  if (from < end) {
    PlaceCursorAt(e, from);
    for (int i = from; i < end; ++i) {
      PutGlyph(i < e.Length ? e.Text[i] : ' ');
      // A wrap from the bottom row has scrolled the line up.
      e.StartRow -= RowOf(e, i) - Console().CursorRow;
    }
  }
  e.ShownLength = e.Length;
  PlaceCursorAt(e, e.Cursor);
  UpdateDisplay();
}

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

// A dumb terminal's row has room for the line from the column the stream
// stands in up to the last column but one (the last is never written, so the
// terminal never wraps under the editor); a row with hardly any room left
// is left for a fresh one.
constexpr int LeastDumbRoom = 8;

void Begin(LineEditor& e) {
  e.FromStream = !ConsolePlatform().InputIsConsole;
  if (Console().DumbTerminal) {
    e.Where = LineEditor::Shown::DumbTerminal;
    const int width = Console().Width;
    e.Room = width - 1 - (Console().StreamColumn - 1) % width;
    if (e.Room < std::min(LeastDumbRoom, width - 1)) {
      EchoNewRow();
      e.Room = width - 1;
    }
    return;
  }
  if (Console().Redirected) {
    e.Where = LineEditor::Shown::AtTheEnd;
    return;
  }
  if (Console().CursorColumn > Console().Width) NewLine();  // no typing past the right edge
  e.StartRow = Console().CursorRow;
  e.StartColumn = Console().CursorColumn;
}

// Redirected output gets the typed text at the end, where the screen would
// show it; a dumb terminal shows all of it.
void WriteOutLine(LineEditor& e) {
  if (e.Where == LineEditor::Shown::DumbTerminal) EchoFinish(e);
  if (e.Where == LineEditor::Shown::AtTheEnd)
    WriteText(std::string_view(reinterpret_cast<const char*>(e.Text), static_cast<std::size_t>(e.Length)));
}

[[noreturn]] void BreakOff(LineEditor& e) {
  MoveTo(e, e.Length);
  WriteOutLine(e);
  BreakProgram();
}

}  // namespace

String ReadInputLine(const void* endOfInputAt) {
  LineEditor e;
  Begin(e);
  for (;;) {
    Key key = NextKey(e);
    Action action = ActionOf(key);
    if (action == Action::Type) {
      e.Batch[e.BatchLength++] = key.Code;
      if (e.BatchLength == BatchLimit || !KeyWaiting(e)) PutBatch(e);
      continue;
    }
    PutBatch(e);
    switch (action) {
      case Action::Enter:
        WriteOutLine(e);
        return String(std::string_view(reinterpret_cast<const char*>(e.Text), static_cast<std::size_t>(e.Length)));
      case Action::Break: BreakOff(e);
      case Action::EndOfInput:
        WriteOutLine(e);
        RaiseRunTimeError(InputPastEndOfFile, endOfInputAt);
      default: Act(e, action); break;
    }
  }
}

[[gnu::noinline]] String ReadInputLine() { return ReadInputLine(__builtin_return_address(0)); }

void ForgetLineEnd() { ReturnEndedLineOf = nullptr; }
