// A display that shows nothing: for a process whose standard output reaches
// no screen that the program may draw on.  It has a size all the same (80 x
// 25 unless told another), since the console lays its text out by it.
#pragma once

#include <cstdint>

#include "platform/platform.h"

class NullDisplay final : public TextDisplay {
 public:
  void SetSize(int width, int height) {
    W = width;
    H = height;
  }
  int Width() const override { return W; }
  int Height() const override { return H; }
  int StartRow() const override { return 1; }
  int StartColumn() const override { return 1; }
  void PutCells(int, int, const std::uint8_t*, int) override {}
  void ScrollUp(int, int) override {}
  void ClearRows(int, int) override {}
  void PlaceCursor(int, int) override {}
  void ShowCursor(CursorShape) override {}
  void HideCursor() override {}
  void RestoreCursor() override {}
  void Bell() override {}
  void Flush() override {}

 private:
  int W = 80, H = 25;
};
