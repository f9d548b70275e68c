// Screen output and clearing: the cursor and column counter over the text
// area, the item rule of the print statements, the control codes, the key
// label line, the redirected byte stream, the line editor's cell access and
// the teletype path of the fatal report.
//
// The console's own record of the cursor (ConsoleState) is the truth; the
// display's cursor is only placed when it is shown or restored.  Each public
// operation ends with one UpdateDisplay, so one call is one write to a
// terminal and nothing stays buffered when the call returns.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/console.h"
#include "platform/cp437.h"

namespace {

ConsoleState State;
Platform Machine{};
bool InputCursorShown = false;

constexpr std::uint8_t Blank = ' ';
constexpr std::uint8_t CarriageReturn = 13;
constexpr std::uint8_t LineFeed = 10;
constexpr int TabWidth = 8;
constexpr int KeyLabelWidth = 8;

TextDisplay& Display() { return *Machine.Display; }
int LastTextRow() { return State.Height - 1; }

// ---------------------------------------------------------------------------
// The screen.

// Rows 2..H-1 move up, row H-1 is blanked; row H (the key label line) stays.
void ScrollTextArea() { Display().ScrollUp(1, LastTextRow()); }

// Rule 2: column 1 of the next row, scrolling on the last row of the text
// area.  A pending wrap is consumed here, so it never gives a second break.
void ScreenLineEnd() {
  State.CursorColumn = 1;
  if (State.CursorRow >= LastTextRow())
    ScrollTextArea();
  else
    ++State.CursorRow;
}

// Rule 1: any code shown as its glyph, after the pending wrap if there is one.
void ScreenGlyph(std::uint8_t code) {
  if (State.CursorColumn > State.Width) ScreenLineEnd();
  Display().PutCells(State.CursorRow, State.CursorColumn, &code, 1);
  ++State.CursorColumn;
}

void DrawKeyLabelLine() {
  // Each key: its number, a label (none in this program) padded with blanks
  // to fill 7 columns with the number, and one blank: 8 columns per key.
  std::uint8_t row[256];
  int width = std::min(State.Width, static_cast<int>(sizeof row));
  std::fill(row, row + width, Blank);
  int keys = width / KeyLabelWidth;
  for (int key = 1; key <= keys; ++key) {
    int column = (key - 1) * KeyLabelWidth;
    if (key >= 10) row[column++] = static_cast<std::uint8_t>('0' + key / 10);
    row[column] = static_cast<std::uint8_t>('0' + key % 10);
  }
  Display().PutCells(State.Height, 1, row, width);
}

void ClearAll() {
  Display().ClearRows(1, State.Height);
  if (State.KeyLabelLineShown) DrawKeyLabelLine();
  State.CursorRow = 1;
  State.CursorColumn = 1;
}

// Codes 28..31 move the cursor without writing; a pending wrap counts as
// standing in column W.
void CursorRight() {
  if (State.CursorColumn < State.Width) {
    ++State.CursorColumn;
  } else if (State.CursorRow < LastTextRow()) {
    ++State.CursorRow;
    State.CursorColumn = 1;
  } else {
    State.CursorColumn = State.Width;
  }
}

void CursorLeft() {
  if (State.CursorColumn > State.Width) {
    State.CursorColumn = State.Width;
  } else if (State.CursorColumn > 1) {
    --State.CursorColumn;
  } else if (State.CursorRow > 1) {
    --State.CursorRow;
    State.CursorColumn = State.Width;
  }
}

void Tab() {
  do ScreenGlyph(Blank);
  while ((State.CursorColumn - 1) % TabWidth != 0);
}

void ScreenChar(std::uint8_t code) {
  switch (code) {
    case CarriageReturn:
    case LineFeed: ScreenLineEnd(); break;
    case 7: Display().Bell(); break;
    case 9: Tab(); break;
    case 11:
      State.CursorRow = 1;
      State.CursorColumn = 1;
      break;
    case 12: ClearAll(); break;
    case 28: CursorRight(); break;
    case 29: CursorLeft(); break;
    case 30: State.CursorRow = std::max(1, State.CursorRow - 1); break;
    case 31: State.CursorRow = std::min(LastTextRow(), State.CursorRow + 1); break;
    default: ScreenGlyph(code); break;
  }
}

// The fast path: no control code and room for all of it on the cursor's row.
bool FitsOnRow(std::string_view text) {
  if (static_cast<int>(text.size()) > State.Width - State.CursorColumn + 1) return false;
  return std::none_of(text.begin(), text.end(), [](char c) { return static_cast<std::uint8_t>(c) < 32; });
}

void ScreenText(std::string_view text) {
  if (text.empty()) return;
  if (FitsOnRow(text)) {
    Display().PutCells(State.CursorRow, State.CursorColumn, reinterpret_cast<const std::uint8_t*>(text.data()),
                       static_cast<int>(text.size()));
    State.CursorColumn += static_cast<int>(text.size());
    return;
  }
  for (char c : text) ScreenChar(static_cast<std::uint8_t>(c));
}

// ---------------------------------------------------------------------------
// The line editor's bytes for a dumb terminal, sent with the next update.

std::uint8_t EchoBytes[4096];
std::size_t EchoCount = 0;

void SendEcho() {
  if (EchoCount != 0) Machine.StandardOutput->WriteBytes(EchoBytes, EchoCount);
  EchoCount = 0;
}

void AddEcho(std::string_view bytes) {
  if (EchoCount + bytes.size() > sizeof EchoBytes) SendEcho();
  for (char c : bytes) EchoBytes[EchoCount++] = static_cast<std::uint8_t>(c);
}

// What a dumb terminal's current stream line holds, so that the line editor
// can write it again after a carriage return.
std::uint8_t RowCodes[String::Capacity];
int RowLength = 0;
bool RowKnown = true;
bool FreshRow = false;  // the line editor went on to a row of its own

void NoteRowCode(std::uint8_t code) {
  if (RowLength == String::Capacity) RowKnown = false;
  else RowCodes[RowLength++] = code;
}

void StartRow() {
  RowLength = 0;
  RowKnown = true;
  FreshRow = false;
}

// ---------------------------------------------------------------------------
// The redirected stream: one byte per character, line ends as 13 10.  The
// stream reports no failure, so a failed write is simply lost.  A dumb
// terminal gets the glyph of every code in UTF-8 instead of its byte, with
// the bell and tab as the screen takes them.

class StreamWriter {
 public:
  StreamWriter() { SendEcho(); }
  ~StreamWriter() { Send(); }
  void Put(std::uint8_t code) {
    if (code == CarriageReturn || code == LineFeed) {
      Add(CarriageReturn);
      Add(LineFeed);
      State.StreamColumn = 1;
      StartRow();
    } else if (!State.DumbTerminal) {
      Add(code);
      ++State.StreamColumn;
    } else if (code == 7) {
      Add(code);
    } else if (code == 9) {
      do PutGlyph(Blank);
      while ((State.StreamColumn - 1) % TabWidth != 0);
    } else {
      PutGlyph(code);
    }
  }

 private:
  void PutGlyph(std::uint8_t code) {
    for (char c : GlyphUtf8(code)) Add(static_cast<std::uint8_t>(c));
    ++State.StreamColumn;
    NoteRowCode(code);
  }
  void Add(std::uint8_t byte) {
    if (Count == sizeof Bytes) Send();
    Bytes[Count++] = byte;
  }
  void Send() {
    if (Count != 0) Machine.StandardOutput->WriteBytes(Bytes, Count);
    Count = 0;
  }
  std::uint8_t Bytes[256];
  std::size_t Count = 0;
};

// ---------------------------------------------------------------------------
// Both paths.

void PutChar(std::uint8_t code) {
  if (State.Redirected) {
    StreamWriter stream;
    stream.Put(code);
  } else {
    ScreenChar(code);
  }
}

void PutText(std::string_view text) {
  if (State.Redirected) {
    StreamWriter stream;
    for (char c : text) stream.Put(static_cast<std::uint8_t>(c));
  } else {
    ScreenText(text);
  }
}

void PutLineEnd() { PutChar(CarriageReturn); }

// The one column counter that MakeRoom and NextZone read.
int OutputColumn() { return State.Redirected ? State.StreamColumn : State.CursorColumn; }

void MakeRoomFor(int length) {
  int used = OutputColumn() - 1;
  if (length <= State.Width - used || used == 0) return;
  PutLineEnd();
}

// To the next zone start whose whole zone lies within the line, at least one
// blank on; a new line when no such zone is left.
void MoveToNextZone() {
  int used = OutputColumn() - 1;
  int step = ZoneWidth - used % ZoneWidth;
  if (step + ZoneWidth <= State.Width - used) {
    for (int i = 0; i < step; ++i) PutChar(Blank);
  } else if (used != 0) {
    PutLineEnd();
  }
}

void PerformEnd(PrintEnd end) {
  switch (end) {
    case LineEnd: PutLineEnd(); break;
    case Joined: break;
    case NextZone: MoveToNextZone(); break;
  }
}

// Output leaves the display's cursor hidden; only line input shows it.
void EndOutput() {
  if (InputCursorShown) {
    Display().HideCursor();
    InputCursorShown = false;
  }
  UpdateDisplay();
}

// The display cursor can stand only on a cell: a pending wrap shows in column W.
void PlaceDisplayCursor() {
  Display().PlaceCursor(State.CursorRow, std::min(State.CursorColumn, State.Width));
}

// ---------------------------------------------------------------------------
// Teletype output: rows 1..H, the whole screen scrolling at the bottom.

void TeletypeScreenLineEnd() {
  State.CursorColumn = 1;
  if (State.CursorRow >= State.Height)
    Display().ScrollUp(1, State.Height);
  else
    ++State.CursorRow;
}

void TeletypeScreenGlyph(std::uint8_t code) {
  if (State.CursorColumn > State.Width) TeletypeScreenLineEnd();
  Display().PutCells(State.CursorRow, State.CursorColumn, &code, 1);
  ++State.CursorColumn;
}

}  // namespace

void StartConsole(const Platform& platform) {
  Machine = platform;
  InputCursorShown = false;
  State = ConsoleState{};
  State.Width = std::max(1, Display().Width());
  State.Height = std::max(2, Display().Height());
  State.CursorRow = std::clamp(Display().StartRow(), 1, State.Height - 1);
  State.CursorColumn = std::clamp(Display().StartColumn(), 1, State.Width);
  State.Redirected = !platform.OutputIsConsole;
  State.DumbTerminal = State.Redirected && platform.OutputIsDumbTerminal;
  State.Used = true;
  EchoCount = 0;
  StartRow();
  Display().HideCursor();
  UpdateDisplay();
}

const ConsoleState& Console() { return State; }
const Platform& ConsolePlatform() { return Machine; }

void PrintString(std::string_view text, PrintEnd end) {
  MakeRoomFor(static_cast<int>(text.size()));
  PutText(text);
  PerformEnd(end);
  EndOutput();
}

void ClearScreen() {
  ClearAll();
  EndOutput();
}

void ToggleKeyLabelLine() {
  State.KeyLabelLineShown = !State.KeyLabelLineShown;
  if (State.KeyLabelLineShown)
    DrawKeyLabelLine();
  else
    Display().ClearRows(State.Height, State.Height);
  UpdateDisplay();
}

void RestoreCursor() {
  PlaceDisplayCursor();
  Display().RestoreCursor();
  InputCursorShown = false;
  UpdateDisplay();
}

void WriteChar(std::uint8_t code) {
  PutChar(code);
  EndOutput();
}

void WriteText(std::string_view text) {
  PutText(text);
  EndOutput();
}

void NewLine() {
  PutLineEnd();
  EndOutput();
}

void MakeRoom(int length) {
  MakeRoomFor(length);
  EndOutput();
}

// The line editor draws on the display itself, whatever standard output is.
// It moves and writes cell by cell and ends each change with one
// UpdateDisplay, so these two leave the update to it: a redrawn line is then
// one write, not one per character.

void MoveCursor(int row, int column) {
  State.CursorRow = std::clamp(row, 1, State.Height - 1);
  State.CursorColumn = std::clamp(column, 1, State.Width + 1);
  if (InputCursorShown) PlaceDisplayCursor();
}

void PutGlyph(std::uint8_t code) { ScreenGlyph(code); }

void SoundBell() {
  if (State.DumbTerminal) AddEcho("\a");
  Display().Bell();
  UpdateDisplay();
}

void ShowInputCursor(bool insertMode) {
  PlaceDisplayCursor();
  Display().ShowCursor(insertMode ? CursorShape::HalfBlock : CursorShape::Underline);
  InputCursorShown = true;
  UpdateDisplay();
}

void HideInputCursor() {
  Display().HideCursor();
  InputCursorShown = false;
  UpdateDisplay();
}

void UpdateDisplay() {
  SendEcho();
  Display().Flush();
}

void EchoGlyph(std::uint8_t code) { AddEcho(GlyphUtf8(code)); }

void EchoBackspace() { AddEcho("\b"); }

// The terminal wraps the stream line at W, so its current row holds what
// came after the last full row.
void EchoRowStart() {
  if (FreshRow) {
    AddEcho("\r");
    return;
  }
  const int column = (State.StreamColumn - 1) % State.Width;
  if (!RowKnown || column > RowLength) {
    AddEcho("\r\n");
    return;
  }
  AddEcho("\r");
  for (int i = RowLength - column; i < RowLength; ++i) EchoGlyph(RowCodes[i]);
}

void EchoNewRow() {
  AddEcho("\r\n");
  FreshRow = true;
}

void EchoLineDone(std::string_view text) {
  for (char c : text) {
    ++State.StreamColumn;
    NoteRowCode(static_cast<std::uint8_t>(c));
  }
}

// Redirected, the report is ordinary stream output; only the screen has a
// teletype behaviour of its own.
void TeletypeText(std::string_view text) {
  if (State.Redirected)
    PutText(text);
  else
    for (char c : text) TeletypeScreenGlyph(static_cast<std::uint8_t>(c));
  EndOutput();
}

void TeletypeLineEnd() {
  if (State.Redirected)
    PutLineEnd();
  else
    TeletypeScreenLineEnd();
  EndOutput();
}
