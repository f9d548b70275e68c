/*
 * Display calls change a flat row-major array of cells or record cursor state, which tests read
 * back directly. The keyboards and the input hand out their scripted items in order, then report a
 * lost key or the end of the stream.
 */
#include "tests/support/memory_platform.h"

#include <algorithm>
#include <cstdlib>

MemoryDisplay::MemoryDisplay(int width, int height, int startRow, int startColumn)
    : W(width), H(height), Row0(startRow), Column0(startColumn), Cells(static_cast<std::size_t>(width * height), ' ') {}

void MemoryDisplay::PutCells(int row, int column, const std::uint8_t* codes, int count) {
  // Nothing is clipped: codes past the last column run on into the next row.
  std::copy(codes, codes + count, Cells.begin() + Offset(row, column));
}

void MemoryDisplay::ScrollUp(int top, int bottom) {
  auto first = Cells.begin() + Offset(top, 1);
  auto last = Cells.begin() + Offset(bottom + 1, 1);
  // Copying forwards suits this overlap, since the target lies before the source. With width 80,
  // rows 2 to 4 are cells 80 to 319: 160 to 319 move to 80, then 240 to 319 are blanked.
  std::copy(first + W, last, first);
  std::fill(last - W, last, ' ');
}

void MemoryDisplay::ClearRows(int top, int bottom) {
  std::fill(Cells.begin() + Offset(top, 1), Cells.begin() + Offset(bottom + 1, 1), ' ');
}

void MemoryDisplay::PlaceCursor(int row, int column) {
  CursorRow = row;
  CursorColumn = column;
}

void MemoryDisplay::ShowCursor(CursorShape shape) {
  CursorVisible = true;
  Shape = shape;
}

void MemoryDisplay::HideCursor() { CursorVisible = false; }

void MemoryDisplay::RestoreCursor() {
  CursorVisible = true;
  Shape = CursorShape::Underline;
  CursorRestored = true;
}

std::uint8_t MemoryDisplay::Cell(int row, int column) const {
  return Cells[static_cast<std::size_t>(Offset(row, column))];
}

std::string MemoryDisplay::RowText(int row) const {
  std::string text(Cells.begin() + Offset(row, 1), Cells.begin() + Offset(row + 1, 1));
  // In a blank row the search gives npos, and adding 1 wraps to 0, so everything is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

void MemoryKeyboard::Type(std::string_view characters) {
  for (char c : characters) Queue.push_back(Key::Character(static_cast<std::uint8_t>(c)));
}

Key MemoryKeyboard::TakeKey() {
  if (Queue.empty()) return Key::LostKey();
  Key key = Queue.front();
  Queue.pop_front();
  return key;
}

Key WaitingKeyboard::TakeKey() {
  // Noted before the key is chosen, so a wait that ends in a lost key counts too.
  Waits.push_back({Display.CursorVisible, Display.Shape, Display.CursorRow, Display.CursorColumn});
  return Next < Keys.size() ? Keys[Next++] : Key::LostKey();
}

int MemoryInput::ReadAfterBlock() {
  if (Next >= Bytes.size()) return EndOfStream;
  // Through the cast, byte 0xFF comes back as 255 even where char is signed.
  return static_cast<std::uint8_t>(Bytes[Next++]);
}

const char* MemoryProcess::Environment(const char* name) {
  if (std::string_view(name) == "NO87" && No87Set) return No87.c_str();
  return nullptr;
}
