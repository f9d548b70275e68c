// The display on a Windows console: the cells of the console window as it
// stood at start (the rows of its screen buffer that were visible), written
// with WriteConsoleOutputW, which every console takes and which interprets
// nothing; the cursor placed, shown and shaped with the console's own calls.
// A cell model holds what the program put there; the frames the program
// ends with Flush are held in it until Release (the program is about to
// wait or to end), which writes the rectangle that changed in one call,
// then the cursor.
#pragma once

#include <windows.h>

#include <vector>

#include "platform/platform.h"

// Where the console window was at start and what its cursor looked like.
struct ConsoleWindow {
  COORD Origin = {0, 0};  // the buffer cell of row 1, column 1
  int Width = 80, Height = 25;
  int CursorRow = 1, CursorColumn = 1;
  CONSOLE_CURSOR_INFO Cursor = {25, TRUE};
};

// The window of the screen buffer `output`, bounded so that the cell model
// stays a sane size and has two rows at least (the text area is all rows
// but the last); 80 x 25 at the buffer's top when the console tells nothing.
ConsoleWindow WindowOf(HANDLE output);

// The console's cursor heights, in percent of the cell: the PC's underline
// is two scan lines of eight, its half block the lower four.
inline constexpr DWORD UnderlinePercent = 25;
inline constexpr DWORD HalfBlockPercent = 50;

class ConsoleDisplay final : public TextDisplay {
 public:
  // How much of the display the console shows.  Screen: all of it.
  // Backdrop, for a run whose standard output goes elsewhere: it clears the
  // window, with the cursor home where the text goes on, draws the key label
  // line on the last row and rings the bell; the cursor is the text's and
  // is never moved, hidden or shaped.
  enum class Role { Screen, Backdrop };

  ConsoleDisplay(HANDLE output, const ConsoleWindow& window, Role role);

  int Width() const override { return Window.Width; }
  int Height() const override { return Window.Height; }
  int StartRow() const override { return Window.CursorRow; }
  int StartColumn() const override { return Window.CursorColumn; }

  void PutCells(int row, int column, const std::uint8_t* codes, int count) override;
  void ScrollUp(int top, int bottom) override;
  void ClearRows(int top, int bottom) override;
  void PlaceCursor(int row, int column) override;
  void ShowCursor(CursorShape shape) override;
  void HideCursor() override;
  void RestoreCursor() override;
  void Bell() override { ++PendingBells; }
  void Flush() override {}
  void Release() override;

 private:
  struct CursorLook {
    DWORD Percent;
    bool Visible;
    friend bool operator==(CursorLook, CursorLook) = default;
  };

  std::size_t Index(int row, int column) const {
    return static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(Window.Width) +
           static_cast<std::size_t>(column - 1);
  }
  void Changed(int top, int bottom, int left, int right);
  void WriteChanged();
  void SetCursorLook(CursorLook look);

  HANDLE Output;
  ConsoleWindow Window;
  Role Kind;
  std::vector<CHAR_INFO> Cells;
  // The rectangle changed since the last Release, 1-based; empty when
  // ChangedTop > ChangedBottom.
  int ChangedTop, ChangedBottom, ChangedLeft, ChangedRight;
  int PendingBells = 0;
  bool HomePending = false;  // the backdrop's cursor goes home with the next Release

  int WantRow, WantColumn;
  CursorLook Want;
  int ShownRow = 0, ShownColumn = 0;  // 0: not yet placed
  CursorLook Shown;
};
