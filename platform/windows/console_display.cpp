/*
 * Keeps a model of the console window's cells and carries it to the screen in batches. The drawing
 * calls alter only the model, the changed rectangle and the wanted cursor state; nothing reaches
 * the console until Release, which compares what is wanted with what was last shown and sends the
 * difference. Rows and columns are 1-based and relative to the window, and Window.Origin turns
 * them into buffer coordinates at the moment of output.
 */
#include "platform/windows/console_display.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/cp437.h"
#include "platform/windows/console_events.h"

namespace {

// Light grey on black, the PC's normal attribute.
constexpr WORD NormalAttribute = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;

// The glyph of every code as the console's UTF-16 character; every glyph
// of the PC set lies in the Basic Multilingual Plane.
std::array<wchar_t, 256> MakeGlyphs() {
  std::array<wchar_t, 256> glyphs{};
  for (int code = 0; code < 256; ++code) {
    const std::string_view utf8 = GlyphUtf8(static_cast<std::uint8_t>(code));
    // Goes through unsigned char because a plain char may be signed, and a byte above 0x7F would
    // then widen with its high bits set.
    const auto byte = [&utf8](std::size_t position) {
      return static_cast<unsigned>(static_cast<unsigned char>(utf8[position]));
    };
    // One byte stands for itself. Two bytes C3 87 give 0xC0 | 0x07 = 0xC7; three bytes E2 96 88
    // give 0x2000 | 0x580 | 0x08 = 0x2588.
    unsigned value = byte(0);
    if (utf8.size() == 2) value = ((value & 0x1F) << 6) | (byte(1) & 0x3F);
    if (utf8.size() == 3) value = ((value & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    glyphs[static_cast<std::size_t>(code)] = static_cast<wchar_t>(value);
  }
  return glyphs;
}

const std::array<wchar_t, 256> Glyphs = MakeGlyphs();

CHAR_INFO CellOf(std::uint8_t code) {
  CHAR_INFO cell{};
  cell.Char.UnicodeChar = Glyphs[code];
  cell.Attributes = NormalAttribute;
  return cell;
}

// Must stay below Glyphs: both are built at run time in order of definition, and CellOf reads the
// table.
const CHAR_INFO BlankCell = CellOf(' ');

}  // namespace

ConsoleWindow WindowOf(HANDLE output) {
  ConsoleWindow window;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(output, &info)) {
    const SMALL_RECT& shown = info.srWindow;
    window.Origin = {shown.Left, shown.Top};
    // The window's edges are inclusive, so Left 0 and Right 79 make 80 columns.
    window.Width = std::clamp(shown.Right - shown.Left + 1, 1, 1000);
    window.Height = std::clamp(shown.Bottom - shown.Top + 1, 2, 1000);
    // The cursor can lie outside the visible rows, in a window scrolled away from it; it then
    // counts as on the nearest edge.
    window.CursorRow = std::clamp(info.dwCursorPosition.Y - shown.Top + 1, 1, window.Height);
    window.CursorColumn = std::clamp(info.dwCursorPosition.X - shown.Left + 1, 1, window.Width);
  }
  if (!GetConsoleCursorInfo(output, &window.Cursor)) window.Cursor = {UnderlinePercent, TRUE};
  return window;
}

// The changed rectangle starts inverted, which means empty, so the blank model does not wipe the
// screen by itself. Shown starts equal to Want, so the cursor's look is first set when the program
// asks for another one.
ConsoleDisplay::ConsoleDisplay(HANDLE output, const ConsoleWindow& window, Role role)
    : Output(output),
      Window(window),
      Kind(role),
      Cells(static_cast<std::size_t>(window.Width) * static_cast<std::size_t>(window.Height), BlankCell),
      ChangedTop(window.Height + 1),
      ChangedBottom(0),
      ChangedLeft(window.Width + 1),
      ChangedRight(0),
      WantRow(window.CursorRow),
      WantColumn(window.CursorColumn),
      Want{window.Cursor.dwSize, window.Cursor.bVisible != 0},
      Shown(Want) {}

// Grows one bounding rectangle. Changes at row 2, columns 5 to 10, and row 20, columns 1 to 3,
// make rows 2 to 20, columns 1 to 10, and the untouched cells between are written from the model
// too.
void ConsoleDisplay::Changed(int top, int bottom, int left, int right) {
  ChangedTop = std::min(ChangedTop, top);
  ChangedBottom = std::max(ChangedBottom, bottom);
  ChangedLeft = std::min(ChangedLeft, left);
  ChangedRight = std::max(ChangedRight, right);
}

void ConsoleDisplay::PutCells(int row, int column, const std::uint8_t* codes, int count) {
  if (row < 1 || row > Window.Height || column < 1 || column > Window.Width) return;
  if (Kind == Role::Backdrop && row != Window.Height) return;
  // Clipped at the right edge: 10 codes at column 78 of 80 leave 3.
  count = std::min(count, Window.Width - column + 1);
  if (count <= 0) return;
  CHAR_INFO* cell = &Cells[Index(row, column)];
  for (int i = 0; i < count; ++i) cell[i] = CellOf(codes[i]);
  Changed(row, row, column, column + count - 1);
}

void ConsoleDisplay::ScrollUp(int top, int bottom) {
  if (Kind == Role::Backdrop) return;
  top = std::max(top, 1);
  bottom = std::min(bottom, Window.Height);
  if (top > bottom) return;
  const auto begin = Cells.begin() + static_cast<std::ptrdiff_t>(Index(top, 1));
  const auto end = Cells.begin() + static_cast<std::ptrdiff_t>(Index(bottom, 1));
  // For rows 3 to 5 at width 80, cells 240 to 399 move to 160 and on, then 320 to 399 are blanked.
  // A band of one row copies nothing and is only blanked.
  std::copy(begin + Window.Width, end + Window.Width, begin);
  std::fill(end, end + Window.Width, BlankCell);
  Changed(top, bottom, 1, Window.Width);
}

// The backdrop clears the whole window for any band of the text area, and
// sends the cursor home, where the text goes on.
void ConsoleDisplay::ClearRows(int top, int bottom) {
  if (Kind == Role::Backdrop && top <= Window.Height - 1 && bottom >= 1) {
    top = 1;
    // This takes in the last row, so the key label line has to be drawn again afterwards.
    bottom = Window.Height;
    HomePending = true;
  }
  top = std::max(top, 1);
  bottom = std::min(bottom, Window.Height);
  if (top > bottom) return;
  std::fill(Cells.begin() + static_cast<std::ptrdiff_t>(Index(top, 1)),
            Cells.begin() + static_cast<std::ptrdiff_t>(Index(bottom, Window.Width)) + 1, BlankCell);
  Changed(top, bottom, 1, Window.Width);
}

void ConsoleDisplay::PlaceCursor(int row, int column) {
  WantRow = std::clamp(row, 1, Window.Height);
  WantColumn = std::clamp(column, 1, Window.Width);
}

void ConsoleDisplay::ShowCursor(CursorShape shape) {
  if (Kind == Role::Backdrop) return;
  Want = {shape == CursorShape::HalfBlock ? HalfBlockPercent : UnderlinePercent, true};
}

void ConsoleDisplay::HideCursor() {
  if (Kind == Role::Backdrop) return;
  Want.Visible = false;
}

void ConsoleDisplay::RestoreCursor() {
  if (Kind == Role::Backdrop) return;
  Want = {Window.Cursor.dwSize, true};
}

void ConsoleDisplay::WriteChanged() {
  if (ChangedTop > ChangedBottom) return;
  // Window-relative 1-based to buffer 0-based: with the origin at row 100, row 2 becomes buffer
  // row 101. The call overwrites region with what it really wrote, hence a local copy.
  SMALL_RECT region = {
      static_cast<SHORT>(Window.Origin.X + ChangedLeft - 1), static_cast<SHORT>(Window.Origin.Y + ChangedTop - 1),
      static_cast<SHORT>(Window.Origin.X + ChangedRight - 1), static_cast<SHORT>(Window.Origin.Y + ChangedBottom - 1)};
  const COORD size = {static_cast<SHORT>(Window.Width), static_cast<SHORT>(Window.Height)};
  const COORD from = {static_cast<SHORT>(ChangedLeft - 1), static_cast<SHORT>(ChangedTop - 1)};
  WriteConsoleOutputW(Output, Cells.data(), size, from, &region);
  ChangedTop = Window.Height + 1;
  ChangedBottom = 0;
  ChangedLeft = Window.Width + 1;
  ChangedRight = 0;
}

void ConsoleDisplay::SetCursorLook(CursorLook look) {
  ConsoleStateGuard guard;
  // Shown stays as it was when the change is refused, since the console did not take the new look.
  if (!guard.MayChange()) return;
  const CONSOLE_CURSOR_INFO info = {look.Percent, look.Visible ? TRUE : FALSE};
  SetConsoleCursorInfo(Output, &info);
  Shown = look;
}

// A cursor that goes away goes before the cells are written, one that comes
// after them, so that it is never seen running over the frame.
void ConsoleDisplay::Release() {
  if (Shown.Visible && !Want.Visible) SetCursorLook(Want);
  WriteChanged();
  if (Kind == Role::Backdrop) {
    if (std::exchange(HomePending, false)) SetConsoleCursorPosition(Output, Window.Origin);
  } else if (WantRow != ShownRow || WantColumn != ShownColumn) {
    const COORD place = {static_cast<SHORT>(Window.Origin.X + WantColumn - 1),
                         static_cast<SHORT>(Window.Origin.Y + WantRow - 1)};
    SetConsoleCursorPosition(Output, place);
    ShownRow = WantRow;
    ShownColumn = WantColumn;
  }
  if (Want != Shown) SetCursorLook(Want);
  for (; PendingBells > 0; --PendingBells) {
    DWORD written = 0;
    WriteConsoleW(Output, L"\a", 1, &written, nullptr);
  }
}
