// Output into the display's cells: the cursor and column counter over the
// text area, wrapping at the right edge, scrolling at the bottom, the
// control codes, the report text of the ends, and the line being
// edited drawn in place.
#include "console/cell_output.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace {

constexpr std::uint8_t Blank = ' ';
constexpr std::uint8_t CarriageReturn = 13;
constexpr std::uint8_t LineFeed = 10;
// The control codes that act on the screen.
constexpr std::uint8_t BellCode = 7;
constexpr std::uint8_t TabCode = 9;
constexpr std::uint8_t HomeCode = 11;
constexpr std::uint8_t ClearCode = 12;
constexpr std::uint8_t RightCode = 28;
constexpr std::uint8_t LeftCode = 29;
constexpr std::uint8_t UpCode = 30;
constexpr std::uint8_t DownCode = 31;
constexpr int TabWidth = 8;
constexpr int KeyLabelWidth = 8;

}  // namespace

// ---------------------------------------------------------------------------
// The cells.

// A line end: a pending wrap is consumed here, so it never gives a
// second break.
int DisplayCells::LineEndWithin(int lastRow) {
  State.CursorColumn = 1;
  if (State.CursorRow < lastRow) {
    ++State.CursorRow;
    return 0;
  }
  Display.ScrollUp(1, lastRow);
  return 1;
}

// Any code shown as its glyph, after a pending wrap.
int DisplayCells::GlyphWithin(std::uint8_t code, int lastRow) {
  const int scrolled = State.CursorColumn > State.Width ? LineEndWithin(lastRow) : 0;
  Display.PutCells(State.CursorRow, State.CursorColumn, &code, 1);
  ++State.CursorColumn;
  return scrolled;
}

void DisplayCells::Clear() {
  Display.ClearRows(1, State.Height);
  if (State.KeyLabelLineShown) DrawKeyLabelLine();
  State.CursorRow = 1;
  State.CursorColumn = 1;
}

void DisplayCells::ShowKeyLabelLine(bool shown) {
  if (shown)
    DrawKeyLabelLine();
  else
    Display.ClearRows(State.Height, State.Height);
}

void DisplayCells::DrawKeyLabelLine() {
  // Each key: its number, a label (none in this program) padded with blanks
  // to fill 7 columns with the number, and one blank: 8 columns per key.
  std::uint8_t row[256];
  const int width = std::min(State.Width, static_cast<int>(sizeof row));
  std::fill(row, row + width, Blank);
  const int keys = width / KeyLabelWidth;
  for (int key = 1; key <= keys; ++key) {
    int column = (key - 1) * KeyLabelWidth;
    if (key >= 10) row[column++] = static_cast<std::uint8_t>('0' + key / 10);
    row[column] = static_cast<std::uint8_t>('0' + key % 10);
  }
  Display.PutCells(State.Height, 1, row, width);
}

void DisplayCells::MoveCursor(int row, int column) {
  State.CursorRow = std::clamp(row, 1, State.Height - 1);
  State.CursorColumn = std::clamp(column, 1, State.Width + 1);
  if (InputCursorShown) PlaceDisplayCursor();
}

void DisplayCells::PlaceDisplayCursor() {
  Display.PlaceCursor(State.CursorRow, std::min(State.CursorColumn, State.Width));
}

void DisplayCells::ShowInputCursor(bool insertMode) {
  PlaceDisplayCursor();
  Display.ShowCursor(insertMode ? CursorShape::HalfBlock : CursorShape::Underline);
  InputCursorShown = true;
  Display.Flush();
}

void DisplayCells::HideInputCursor() {
  Display.HideCursor();
  InputCursorShown = false;
  Display.Flush();
}

void DisplayCells::RestoreCursor() {
  PlaceDisplayCursor();
  Display.RestoreCursor();
  InputCursorShown = false;
}

void DisplayCells::ShowNow() {
  if (InputCursorShown) {
    Display.HideCursor();
    InputCursorShown = false;
  }
  Display.Flush();
}

// ---------------------------------------------------------------------------
// The output.

// Codes 28..31 move the cursor without writing; a pending wrap counts as
// standing in column W.
void CellOutput::CursorRight() {
  ConsoleState& state = Cells.State;
  if (state.CursorColumn < state.Width) {
    ++state.CursorColumn;
  } else if (state.CursorRow < Cells.LastTextRow()) {
    ++state.CursorRow;
    state.CursorColumn = 1;
  } else {
    state.CursorColumn = state.Width;
  }
}

void CellOutput::CursorLeft() {
  ConsoleState& state = Cells.State;
  if (state.CursorColumn > state.Width) {
    state.CursorColumn = state.Width;
  } else if (state.CursorColumn > 1) {
    --state.CursorColumn;
  } else if (state.CursorRow > 1) {
    --state.CursorRow;
    state.CursorColumn = state.Width;
  }
}

void CellOutput::Tab() {
  do Cells.GlyphWithin(Blank, Cells.LastTextRow());
  while ((Cells.State.CursorColumn - 1) % TabWidth != 0);
}

void CellOutput::Put(std::uint8_t code) {
  ConsoleState& state = Cells.State;
  switch (code) {
    case CarriageReturn:
    case LineFeed: Cells.LineEndWithin(Cells.LastTextRow()); break;
    case BellCode: Cells.Display.Bell(); break;
    case TabCode: Tab(); break;
    case HomeCode:
      state.CursorRow = 1;
      state.CursorColumn = 1;
      break;
    case ClearCode: Cells.Clear(); break;
    case RightCode: CursorRight(); break;
    case LeftCode: CursorLeft(); break;
    case UpCode: state.CursorRow = std::max(1, state.CursorRow - 1); break;
    case DownCode: state.CursorRow = std::min(Cells.LastTextRow(), state.CursorRow + 1); break;
    default: Cells.GlyphWithin(code, Cells.LastTextRow()); break;
  }
}

// The fast path: no control code and room for all of it on the cursor's row.
bool CellOutput::FitsOnRow(std::string_view text) const {
  if (static_cast<int>(text.size()) > Cells.State.Width - Cells.State.CursorColumn + 1) return false;
  return std::none_of(text.begin(), text.end(),
                      [](char character) { return static_cast<std::uint8_t>(character) < 32; });
}

void CellOutput::Put(std::string_view text) {
  if (text.empty()) return;
  if (FitsOnRow(text)) {
    ConsoleState& state = Cells.State;
    Cells.Display.PutCells(state.CursorRow, state.CursorColumn, reinterpret_cast<const std::uint8_t*>(text.data()),
                           static_cast<int>(text.size()));
    state.CursorColumn += static_cast<int>(text.size());
    return;
  }
  for (char c : text) Put(static_cast<std::uint8_t>(c));
}

int CellOutput::Column() const { return Cells.State.CursorColumn; }

// Teletype output: rows 1..H, the whole screen scrolling at the bottom.
void CellOutput::ReportText(std::string_view text) {
  for (char c : text) Cells.GlyphWithin(static_cast<std::uint8_t>(c), Cells.State.Height);
}

void CellOutput::ReportLineEnd() { Cells.LineEndWithin(Cells.State.Height); }

// ---------------------------------------------------------------------------
// The line being edited, in place on the screen where the cursor stood when
// it began.  Character i of the line sits i cells after the line's start,
// counting across rows, so the start row is all it takes to find any
// character; when the text area scrolls under the line, the start row moves
// up with it.  The view moves and writes cell by cell and ends each change
// with one update of the display, so a redrawn line is one write.

void CellLineView::Begin() {
  ConsoleState& state = Cells.State;
  if (state.CursorColumn > state.Width) {  // no typing past the right edge
    Cells.LineEndWithin(Cells.LastTextRow());
    Cells.Display.Flush();
  }
  StartRow = state.CursorRow;
  StartColumn = state.CursorColumn;
  ShownLength = 0;
}

int CellLineView::RowOf(int index) const { return StartRow + (StartColumn - 1 + index) / Cells.State.Width; }
int CellLineView::ColumnOf(int index) const { return 1 + (StartColumn - 1 + index) % Cells.State.Width; }

// The first character whose row is still on the screen.
int CellLineView::FirstShownIndex() const {
  return std::max(0, (1 - StartRow) * Cells.State.Width - (StartColumn - 1));
}

// Puts the console's cursor on the cell of character `index`.  The cell after
// a text that fills the bottom row lies below the text area: the area
// scrolls first, so the cursor never rests past the last column.
void CellLineView::PlaceCursorAt(int index) {
  const int bottom = Cells.LastTextRow();
  while (RowOf(index) > bottom) {
    Cells.MoveCursor(bottom, 1);
    StartRow -= Cells.LineEndWithin(bottom);
  }
  if (RowOf(index) < 1) {  // the line's start has scrolled off the top
    Cells.MoveCursor(1, 1);
    return;
  }
  Cells.MoveCursor(RowOf(index), ColumnOf(index));
}

// Writes the line again from `from` (blanking what it no longer covers) and
// puts the cursor back at its index.
void CellLineView::Show(const EditedLine& line, int from) {
  const int end = std::max(line.Length, ShownLength);
  from = std::max(from, FirstShownIndex());
  if (from < end) {
    PlaceCursorAt(from);
    for (int i = from; i < end; ++i)
      StartRow -= Cells.GlyphWithin(i < line.Length ? line.Text[i] : Blank, Cells.LastTextRow());
  }
  ShownLength = line.Length;
  PlaceCursorAt(line.Cursor);
  Cells.Display.Flush();
}

void CellLineView::Waiting(bool insertMode) { Cells.ShowInputCursor(insertMode); }

void CellLineView::Waited() { Cells.HideInputCursor(); }
