// The display's cells and the console's cursor over them.  They are there
// whatever the output: the display (the terminal, or one that shows nothing)
// is there also when standard output is not.  Rows 1..H-1 are the text
// area; row H holds the key label line; the report text of the ends
// uses all H rows.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/console_output.h"
#include "console/console_state.h"
#include "platform/platform.h"

class DisplayCells {
 public:
  DisplayCells(ConsoleState& state, TextDisplay& display) : State(state), Display(display) {}

  int LastTextRow() const { return State.Height - 1; }
  // Column 1 of the next row; on `lastRow` the rows 1..lastRow scroll up
  // instead.  Returns how many rows scrolled.
  int LineEndWithin(int lastRow);
  // One code as its glyph, after a pending wrap; returns how many rows
  // scrolled for it.
  int GlyphWithin(std::uint8_t code, int lastRow);
  // Blank cells, the key label line drawn again while it is shown, the
  // cursor at row 1, column 1.
  void Clear();
  // The key label line on row H, or that row blank.
  void ShowKeyLabelLine(bool shown);
  void MoveCursor(int row, int column);
  // The display's cursor on the console's cursor (a pending wrap shows in
  // column W).
  void PlaceDisplayCursor();
  void ShowInputCursor(bool insertMode);
  void HideInputCursor();
  // At the end: the display's cursor where the console's stands, in its
  // shape at start.
  void RestoreCursor();
  // One change is complete: the input cursor hidden (output leaves the
  // display's cursor hidden; only line input shows it), the display updated.
  void ShowNow();

  ConsoleState& State;
  TextDisplay& Display;

 private:
  void DrawKeyLabelLine();

  bool InputCursorShown = false;
};

class CellLineView final : public LineView {
 public:
  explicit CellLineView(DisplayCells& cells) : Cells(cells) {}
  void Begin() override;
  void Show(const EditedLine& line, int from) override;
  void Finish(const EditedLine&) override {}
  void Waiting(bool insertMode) override;
  void Waited() override;

 private:
  int RowOf(int index) const;
  int ColumnOf(int index) const;
  int FirstShownIndex() const;
  void PlaceCursorAt(int index);

  DisplayCells& Cells;
  int StartRow = 1;  // the cell of character 0; the row may scroll off the top
  int StartColumn = 1;
  int ShownLength = 0;  // how much of the line the screen shows
};

class CellOutput final : public ConsoleOutput {
 public:
  explicit CellOutput(DisplayCells& cells) : Cells(cells), View(cells) {}
  void Put(std::uint8_t code) override;
  void Put(std::string_view text) override;
  int Column() const override;
  void ReportText(std::string_view text) override;
  void ReportLineEnd() override;
  void Clear() override { Cells.Clear(); }
  void ShowKeyLabelLine(bool shown) override { Cells.ShowKeyLabelLine(shown); }
  void Bell() override { Cells.Display.Bell(); }
  void HideCursor() override { Cells.Display.HideCursor(); }
  void RestoreCursor() override { Cells.RestoreCursor(); }
  void ShowNow() override { Cells.ShowNow(); }
  void Release() override { Cells.Display.Release(); }
  LineView& Line() override { return View; }

 private:
  void Tab();
  void CursorRight();
  void CursorLeft();
  bool FitsOnRow(std::string_view text) const;

  DisplayCells& Cells;
  CellLineView View;
};
