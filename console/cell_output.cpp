// Output into the display's cells: the cursor and column counter over the
// text area, wrapping at the right edge, scrolling at the bottom, the
// control codes, the teletype path of the fatal report, and the line being
// edited drawn in place.
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "console/console_output.h"
#include "console/console_run.h"
#include "console/screen_output.h"

namespace {

constexpr std::uint8_t Blank = ' ';
constexpr std::uint8_t CarriageReturn = 13;
constexpr std::uint8_t LineFeed = 10;
constexpr int TabWidth = 8;
constexpr int KeyLabelWidth = 8;

ConsoleState& State() { return Run().State; }
int LastTextRow() { return State().Height - 1; }

// Rule 2: column 1 of the next row; on `lastRow` the rows 1..lastRow scroll
// up instead.  A pending wrap is consumed here, so it never gives a second
// break.  Returns how many rows scrolled.
int LineEndWithin(int lastRow) {
  ConsoleState& state = State();
  state.CursorColumn = 1;
  if (state.CursorRow < lastRow) {
    ++state.CursorRow;
    return 0;
  }
  Display().ScrollUp(1, lastRow);
  return 1;
}

// Rule 1: any code shown as its glyph, after the pending wrap if there is
// one.  Returns how many rows scrolled for it.
int GlyphWithin(std::uint8_t code, int lastRow) {
  ConsoleState& state = State();
  const int scrolled = state.CursorColumn > state.Width ? LineEndWithin(lastRow) : 0;
  Display().PutCells(state.CursorRow, state.CursorColumn, &code, 1);
  ++state.CursorColumn;
  return scrolled;
}

// Codes 28..31 move the cursor without writing; a pending wrap counts as
// standing in column W.
void CursorRight() {
  ConsoleState& state = State();
  if (state.CursorColumn < state.Width) {
    ++state.CursorColumn;
  } else if (state.CursorRow < LastTextRow()) {
    ++state.CursorRow;
    state.CursorColumn = 1;
  } else {
    state.CursorColumn = state.Width;
  }
}

void CursorLeft() {
  ConsoleState& state = State();
  if (state.CursorColumn > state.Width) {
    state.CursorColumn = state.Width;
  } else if (state.CursorColumn > 1) {
    --state.CursorColumn;
  } else if (state.CursorRow > 1) {
    --state.CursorRow;
    state.CursorColumn = state.Width;
  }
}

void Tab() {
  do GlyphWithin(Blank, LastTextRow());
  while ((State().CursorColumn - 1) % TabWidth != 0);
}

// The fast path: no control code and room for all of it on the cursor's row.
bool FitsOnRow(std::string_view text) {
  if (static_cast<int>(text.size()) > State().Width - State().CursorColumn + 1) return false;
  return std::none_of(text.begin(), text.end(), [](char c) { return static_cast<std::uint8_t>(c) < 32; });
}

}  // namespace

// ---------------------------------------------------------------------------
// The cells, whatever the output.

void ClearCells() {
  ConsoleState& state = State();
  Display().ClearRows(1, state.Height);
  if (state.KeyLabelLineShown) DrawKeyLabelLine();
  state.CursorRow = 1;
  state.CursorColumn = 1;
}

void DrawKeyLabelLine() {
  // Each key: its number, a label (none in this program) padded with blanks
  // to fill 7 columns with the number, and one blank: 8 columns per key.
  std::uint8_t row[256];
  const int width = std::min(State().Width, static_cast<int>(sizeof row));
  std::fill(row, row + width, Blank);
  const int keys = width / KeyLabelWidth;
  for (int key = 1; key <= keys; ++key) {
    int column = (key - 1) * KeyLabelWidth;
    if (key >= 10) row[column++] = static_cast<std::uint8_t>('0' + key / 10);
    row[column] = static_cast<std::uint8_t>('0' + key % 10);
  }
  Display().PutCells(State().Height, 1, row, width);
}

void PlaceDisplayCursor() {
  Display().PlaceCursor(State().CursorRow, std::min(State().CursorColumn, State().Width));
}

// The line editor draws on the display itself, whatever standard output is.
// It moves and writes cell by cell and ends each change with one
// UpdateDisplay, so these two leave the update to it: a redrawn line is then
// one write, not one per character.

void MoveCursor(int row, int column) {
  ConsoleState& state = State();
  state.CursorRow = std::clamp(row, 1, state.Height - 1);
  state.CursorColumn = std::clamp(column, 1, state.Width + 1);
  if (Run().InputCursorShown) PlaceDisplayCursor();
}

int PutGlyph(std::uint8_t code) { return GlyphWithin(code, LastTextRow()); }

void ShowInputCursor(bool insertMode) {
  PlaceDisplayCursor();
  Display().ShowCursor(insertMode ? CursorShape::HalfBlock : CursorShape::Underline);
  Run().InputCursorShown = true;
  UpdateDisplay();
}

void HideInputCursor() {
  Display().HideCursor();
  Run().InputCursorShown = false;
  UpdateDisplay();
}

// ---------------------------------------------------------------------------
// The output.

void CellOutput::Put(std::uint8_t code) {
  ConsoleState& state = State();
  switch (code) {
    case CarriageReturn:
    case LineFeed: LineEndWithin(LastTextRow()); break;
    case 7: Display().Bell(); break;
    case 9: Tab(); break;
    case 11:
      state.CursorRow = 1;
      state.CursorColumn = 1;
      break;
    case 12: ClearCells(); break;
    case 28: CursorRight(); break;
    case 29: CursorLeft(); break;
    case 30: state.CursorRow = std::max(1, state.CursorRow - 1); break;
    case 31: state.CursorRow = std::min(LastTextRow(), state.CursorRow + 1); break;
    default: GlyphWithin(code, LastTextRow()); break;
  }
}

void CellOutput::Put(std::string_view text) {
  if (text.empty()) return;
  if (FitsOnRow(text)) {
    ConsoleState& state = State();
    Display().PutCells(state.CursorRow, state.CursorColumn, reinterpret_cast<const std::uint8_t*>(text.data()),
                       static_cast<int>(text.size()));
    state.CursorColumn += static_cast<int>(text.size());
    return;
  }
  for (char c : text) Put(static_cast<std::uint8_t>(c));
}

int CellOutput::Column() const { return State().CursorColumn; }

// Teletype output: rows 1..H, the whole screen scrolling at the bottom.
void CellOutput::TeletypeText(std::string_view text) {
  for (char c : text) GlyphWithin(static_cast<std::uint8_t>(c), State().Height);
}

void CellOutput::TeletypeLineEnd() { LineEndWithin(State().Height); }

// ---------------------------------------------------------------------------
// The line being edited, in place on the screen where the cursor stood when
// it began.  Character i of the line sits i cells after the line's start,
// counting across rows, so the start row is all it takes to find any
// character; when the text area scrolls under the line, the start row moves
// up with it.

void CellLineView::Begin() {
  if (Console().CursorColumn > Console().Width) NewLine();  // no typing past the right edge
  StartRow = Console().CursorRow;
  StartColumn = Console().CursorColumn;
  ShownLength = 0;
}

int CellLineView::RowOf(int index) const { return StartRow + (StartColumn - 1 + index) / Console().Width; }
int CellLineView::ColumnOf(int index) const { return 1 + (StartColumn - 1 + index) % Console().Width; }

// The first character whose row is still on the screen.
int CellLineView::FirstShownIndex() const {
  return std::max(0, (1 - StartRow) * Console().Width - (StartColumn - 1));
}

// Puts the console's cursor on the cell of character `index`.  The cell after
// a text that fills the bottom row lies below the text area: the area
// scrolls first, so the cursor never rests past the last column.
void CellLineView::PlaceCursorAt(int index) {
  const int bottom = LastTextRow();
  while (RowOf(index) > bottom) {
    MoveCursor(bottom, 1);
    StartRow -= LineEndWithin(bottom);
  }
  if (RowOf(index) < 1) {  // the line's start has scrolled off the top
    MoveCursor(1, 1);
    return;
  }
  MoveCursor(RowOf(index), ColumnOf(index));
}

// Writes the line again from `from` (blanking what it no longer covers) and
// puts the cursor back at its index.
void CellLineView::Show(const EditedLine& line, int from) {
  const int end = std::max(line.Length, ShownLength);
  from = std::max(from, FirstShownIndex());
  if (from < end) {
    PlaceCursorAt(from);
    for (int i = from; i < end; ++i) StartRow -= PutGlyph(i < line.Length ? line.Text[i] : Blank);
  }
  ShownLength = line.Length;
  PlaceCursorAt(line.Cursor);
  UpdateDisplay();
}

void CellLineView::Waiting(bool insertMode) { ShowInputCursor(insertMode); }

void CellLineView::Waited() { HideInputCursor(); }
