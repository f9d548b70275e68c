// An in-memory display, keyboard, streams and process, for tests: the display
// is a plain cell grid, the keyboard a scripted queue, the streams byte
// buffers, and the end of the process an exception.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.h"

class MemoryDisplay final : public TextDisplay {
 public:
  MemoryDisplay(int width = 80, int height = 25, int startRow = 1, int startColumn = 1);

  int Width() const override { return W; }
  int Height() const override { return H; }
  int StartRow() const override { return Row0; }
  int StartColumn() const override { return Column0; }
  void PutCells(int row, int column, const std::uint8_t* codes, int count) override;
  void ScrollUp(int top, int bottom) override;
  void ClearRows(int top, int bottom) override;
  void PlaceCursor(int row, int column) override;
  void ShowCursor(CursorShape shape) override;
  void HideCursor() override;
  void RestoreCursor() override;
  void Bell() override { ++Bells; }
  void Flush() override { ++Flushes; }

  std::uint8_t Cell(int row, int column) const;
  // Row `row` as text, trailing blanks removed (codes as bytes).
  std::string RowText(int row) const;

  int CursorRow = 1;
  int CursorColumn = 1;
  bool CursorVisible = true;
  CursorShape Shape = CursorShape::Underline;
  bool CursorRestored = false;
  int Bells = 0;
  int Flushes = 0;

 private:
  std::ptrdiff_t Offset(int row, int column) const { return std::ptrdiff_t{row - 1} * W + (column - 1); }

  int W, H, Row0, Column0;
  std::vector<std::uint8_t> Cells;
};

class MemoryKeyboard final : public Keyboard {
 public:
  void Type(std::string_view characters);  // each byte a character key
  void Press(Key key) { Queue.push_back(key); }

  bool KeyWaiting() override { return !Queue.empty(); }
  Key TakeKey() override;  // an empty queue gives Key::LostKey()
  void DiscardKeys() override { Queue.clear(); }

  std::deque<Key> Queue;
};

// A keyboard on which no key is ever waiting, so that the line editor waits
// for each one with the input cursor shown: it notes the display's cursor at
// every wait, then hands out the next key (after the last, a lost keyboard).
class WaitingKeyboard final : public Keyboard {
 public:
  struct Wait {
    bool Visible;
    CursorShape Shape;
    int Row, Column;
  };

  WaitingKeyboard(const MemoryDisplay& display, std::vector<Key> keys) : Display(display), Keys(std::move(keys)) {}
  bool KeyWaiting() override { return false; }
  Key TakeKey() override;
  void DiscardKeys() override {}

  std::vector<Wait> Waits;

 private:
  const MemoryDisplay& Display;
  std::vector<Key> Keys;
  std::size_t Next = 0;
};

// A file: every byte is there at once.
class MemoryInput final : public ByteInput {
 public:
  explicit MemoryInput(std::string_view bytes = {}) : Bytes(bytes) {}
  int ReadAfterBlock() override;
  bool WaitingAfterBlock() override { return true; }
  std::string Bytes;
  std::size_t Next = 0;
};

// Keeps every byte at once; Flushed tells how much had been written at the
// last Flush.
class MemoryOutput final : public ByteOutput {
 public:
  void WriteBeyondArea(const std::uint8_t* bytes, std::size_t count) override {
    Bytes.append(reinterpret_cast<const char*>(bytes), count);
  }
  void Flush() override { Flushed = Bytes.size(); }
  std::string Bytes;
  std::size_t Flushed = 0;
};

// Thrown by MemoryProcess::End: the test catches it where the process would end.
struct ProcessEnded {
  int Status;
};

class MemoryProcess final : public Process {
 public:
  const char* Environment(const char* name) override;
  void Pause(int milliseconds) override { PausedMilliseconds += milliseconds; }
  [[noreturn]] void End(int status) override { throw ProcessEnded{status}; }

  std::string No87;  // the value of NO87; empty: not set
  bool No87Set = false;
  int PausedMilliseconds = 0;
};

// All of the above, wired into one Platform.
struct MemoryPlatform {
  MemoryDisplay Display;
  MemoryKeyboard Keys;
  MemoryInput Input;
  MemoryOutput Output;
  MemoryProcess ThisProcess;
  bool InputIsConsole = true;
  bool OutputIsConsole = true;
  bool OutputIsDumbTerminal = false;

  Platform Get() {
    return {&Display, &Keys, &Input, &Output, &ThisProcess, InputIsConsole, OutputIsConsole, OutputIsDumbTerminal};
  }
};
