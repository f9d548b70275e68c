// Output to a dumb terminal: the byte stream's text with every code as its
// glyph in UTF-8 (the bell and the tab as the screen takes them), sent at
// every update, and the line being edited on its row.
#include "console/teletype_output.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "platform/cp437.h"

namespace {

constexpr std::uint8_t Bel = 7;
constexpr std::uint8_t Tab = 9;
constexpr int TabWidth = 8;

}  // namespace

void TeletypeOutput::PutCodes(std::string_view codes) {
  for (char c : codes) {
    const auto code = static_cast<std::uint8_t>(c);
    if (code == Bel) {
      PutBytes("\a");
    } else if (code == Tab) {
      do PutGlyph(' ');
      while ((State.StreamColumn - 1) % TabWidth != 0);
    } else {
      PutGlyph(code);
    }
  }
}

void TeletypeOutput::PutGlyph(std::uint8_t code) {
  PutBytes(GlyphUtf8(code));
  ++State.StreamColumn;
  NoteRowCode(code);
}

void TeletypeOutput::NoteRowCode(std::uint8_t code) {
  if (RowLength == String::Capacity)
    RowKnown = false;
  else
    RowCodes[RowLength++] = code;
}

void TeletypeOutput::LineEnded() {
  RowLength = 0;
  RowKnown = true;
  FreshRow = false;
}

// The line editor's bytes go into the stream like the rest, and out with the
// next update.
void TeletypeOutput::Bell() { PutBytes("\a"); }

void TeletypeOutput::EchoGlyph(std::uint8_t code) { PutBytes(GlyphUtf8(code)); }

void TeletypeOutput::EchoBackspace() { PutBytes("\b"); }

// The terminal wraps the stream line at W, so its current row holds what
// came after the last full row.
void TeletypeOutput::EchoRowStart() {
  if (FreshRow) {
    PutBytes("\r");
    return;
  }
  const int column = (State.StreamColumn - 1) % State.Width;
  if (!RowKnown || column > RowLength) {
    PutBytes("\r\n");
    return;
  }
  PutBytes("\r");
  for (int i = RowLength - column; i < RowLength; ++i) EchoGlyph(RowCodes[i]);
}

void TeletypeOutput::EchoNewRow() {
  PutBytes("\r\n");
  FreshRow = true;
}

void TeletypeOutput::EchoLineDone(std::string_view text) {
  for (char c : text) {
    ++State.StreamColumn;
    NoteRowCode(static_cast<std::uint8_t>(c));
  }
}

// ---------------------------------------------------------------------------
// The line on one row, edited with backspaces and by writing characters
// again.  A text longer than the row shows as a window that holds the
// cursor, moved on by half a row at a time.

namespace {

// The row has room for the line from the column the stream stands in up to
// the last column but one (the last is never written, so the terminal never
// wraps under the editor); a row with hardly any room left is left for a
// fresh one.
constexpr int LeastRoom = 8;

}  // namespace

void TeletypeLineView::Begin() {
  const int width = Output.State.Width;
  Room = width - 1 - (Output.State.StreamColumn - 1) % width;
  if (Room < std::min(LeastRoom, width - 1)) {
    Output.EchoNewRow();
    Room = width - 1;
  }
  WindowStart = 0;
  EchoedLength = 0;
  EchoColumn = 0;
}

// The terminal's cursor to `column` of the window: back with backspaces,
// forward by writing again what the row shows.
void TeletypeLineView::MoveTo(int column) {
  for (; EchoColumn > column; --EchoColumn) Output.EchoBackspace();
  for (; EchoColumn < column; ++EchoColumn) Output.EchoGlyph(EchoColumn < EchoedLength ? Echoed[EchoColumn] : ' ');
}

void TeletypeLineView::Show(const EditedLine& line, int) {
  if (line.Length <= Room) {
    WindowStart = 0;
  } else if (line.Cursor < WindowStart || line.Cursor > WindowStart + Room) {
    WindowStart = std::max(0, line.Cursor - Room / 2);
  }
  const int visible = std::min(Room, line.Length - WindowStart);
  auto wanted = [&](int column) { return column < visible ? line.Text[WindowStart + column] : std::uint8_t{' '}; };
  auto echoed = [&](int column) { return column < EchoedLength ? Echoed[column] : std::uint8_t{' '}; };
  const int span = std::max(visible, EchoedLength);
  int first = 0;
  while (first < span && wanted(first) == echoed(first)) ++first;
  int last = span;
  while (last > first && wanted(last - 1) == echoed(last - 1)) --last;
  if (first < last) {
    MoveTo(first);
    for (int column = first; column < last; ++column) Output.EchoGlyph(wanted(column));
    EchoColumn = last;
  }
  for (int column = 0; column < visible; ++column) Echoed[column] = wanted(column);
  EchoedLength = visible;
  MoveTo(line.Cursor - WindowStart);
  Output.ShowNow();
}

void TeletypeLineView::Resumed() {
  const int cursor = EchoColumn;
  Output.EchoRowStart();
  for (int column = 0; column < EchoedLength; ++column) Output.EchoGlyph(Echoed[column]);
  EchoColumn = EchoedLength;
  MoveTo(cursor);
  Output.ShowNow();
}

// The whole line on the terminal when it is finished: the rest of the row,
// or, for a line the row held only a window of, the row written again with
// all of it.
void TeletypeLineView::Finish(const EditedLine& line) {
  if (WindowStart == 0 && line.Length <= Room) {
    MoveTo(line.Length);
  } else {
    Output.EchoRowStart();
    for (int i = 0; i < line.Length; ++i) Output.EchoGlyph(line.Text[i]);
  }
  Output.EchoLineDone(line.View());
  Output.ShowNow();
}
