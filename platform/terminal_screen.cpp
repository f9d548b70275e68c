#include "platform/terminal_screen.h"

#include <algorithm>

#include "platform/cp437.h"

namespace {

constexpr std::uint8_t Blank = ' ';

// Codes 0 and 255 show as blanks; the model keeps them as 32 so that a blank
// tail can be erased whatever code the program used for it.
std::uint8_t ModelCode(std::uint8_t code) { return code == 0 || code == 255 ? Blank : code; }

int Digits(int number) {
  int digits = 1;
  while (number >= 10) {
    number /= 10;
    ++digits;
  }
  return digits;
}

void AppendNumber(std::string& out, int number) {
  char text[12];
  int length = 0;
  do {
    text[length++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number > 0);
  while (length > 0) out += text[--length];
}

// CUP, CSI row ; column H, with the defaults left out.
int CupCost(int row, int column) {
  if (row == 1 && column == 1) return 3;
  return 3 + Digits(row) + (column > 1 ? 1 + Digits(column) : 0);
}

void AppendCup(std::string& out, int row, int column) {
  out += "\x1b[";
  if (row != 1 || column != 1) AppendNumber(out, row);
  if (column > 1) {
    out += ';';
    AppendNumber(out, column);
  }
  out += 'H';
}

// CUF, CSI n C.
int CufCost(int count) { return count == 1 ? 3 : 3 + Digits(count); }

void AppendCuf(std::string& out, int count) {
  out += "\x1b[";
  if (count > 1) AppendNumber(out, count);
  out += 'C';
}

// CHA, CSI n G.
int ChaCost(int column) { return column == 1 ? 3 : 3 + Digits(column); }

void AppendCha(std::string& out, int column) {
  out += "\x1b[";
  if (column > 1) AppendNumber(out, column);
  out += 'G';
}

// The bytes that write the glyphs of cells from..to-1 again: what the
// terminal shows there already, so it moves the cursor without changing any.
int RewriteCost(const std::uint8_t* shownRow, int from, int to) {
  int cost = 0;
  for (int column = from; column < to; ++column) cost += static_cast<int>(GlyphUtf8(shownRow[column - 1]).size());
  return cost;
}

void AppendRewrite(std::string& out, const std::uint8_t* shownRow, int from, int to) {
  for (int column = from; column < to; ++column) out += GlyphUtf8(shownRow[column - 1]);
}

// Moving right within a row, by CUF or by writing the cells over again.
int ForwardCost(const std::uint8_t* shownRow, int from, int to) {
  if (to == from) return 0;
  return std::min(CufCost(to - from), RewriteCost(shownRow, from, to));
}

void AppendForward(std::string& out, const std::uint8_t* shownRow, int from, int to) {
  if (to == from) return;
  if (CufCost(to - from) <= RewriteCost(shownRow, from, to)) {
    AppendCuf(out, to - from);
  } else {
    AppendRewrite(out, shownRow, from, to);
  }
}

// The cursor's shape as the program found it: the family's own default, or
// DECSCUSR with the style the terminal reported, else with its default.
void AppendFoundShape(std::string& out, const CursorShapes& shapes, int foundStyle) {
  if (shapes.AsFound.Length > 0) {
    out += shapes.AsFound.View();
    return;
  }
  out += "\x1b[";
  AppendNumber(out, foundStyle > 0 ? foundStyle : 0);
  out += " q";
}

// DECRQSS for DECSCUSR, then DA1 as the sentinel.
constexpr std::string_view CursorStyleQuery = "\x1bP$q q\x1b\\\x1b[c";

}  // namespace

std::size_t EmergencyResetSequence(const TerminalCapabilities& capabilities, int foundStyle, bool shaped, char* out) {
  // DECSC, DECSTBM reset (which homes the cursor), DECRC, SGR 0, DECTCEM
  // show, the cursor shape, the keypad's normal mode.
  std::string bytes;
  if (capabilities.ScrollRegion)
    bytes +=
        "\x1b"
        "7\x1b[r\x1b"
        "8";
  bytes += "\x1b[0m";
  if (capabilities.CursorVisibility) bytes += "\x1b[?25h";
  if (shaped && capabilities.CursorStyle) AppendFoundShape(bytes, capabilities.Shapes, foundStyle);
  bytes += capabilities.KeypadLocal.View();
  const std::size_t length = std::min(bytes.size(), EmergencyBytesCapacity);
  std::copy_n(bytes.data(), length, out);
  return length;
}

TerminalScreen::TerminalScreen(int width, int height, const TerminalCapabilities& capabilities, ByteSink& sink)
    : W(std::max(width, 1)), H(std::max(height, 1)), Capabilities(capabilities), Sink(sink) {
  const auto cells = static_cast<std::size_t>(W) * static_cast<std::size_t>(H);
  Wanted.assign(cells, Blank);
  Shown.assign(cells, Blank);
  Trial.assign(cells, Blank);
  Cleared.assign(cells, Blank);
  // A full redraw writes every cell (at most 3 bytes of UTF-8) with a move
  // before it at worst; reserving that keeps updates free of allocation.
  const std::size_t worst = cells * 16 + static_cast<std::size_t>(H) * 16 + 256;
  PatchBytes.reserve(worst);
  RedrawBytes.reserve(worst);
  Frame.reserve(2 * worst);
}

void TerminalScreen::PutCells(int row, int column, const std::uint8_t* codes, int count) {
  if (row < 1 || row > H || column < 1 || column > W) return;
  count = std::min(count, W - column + 1);
  std::uint8_t* cell = &Wanted[Index(row, column)];
  for (int i = 0; i < count; ++i) cell[i] = ModelCode(codes[i]);
}

void TerminalScreen::ScrollUp(int top, int bottom) {
  top = std::max(top, 1);
  bottom = std::min(bottom, H);
  if (top > bottom) return;
  auto first = Wanted.begin() + static_cast<std::ptrdiff_t>(Index(top, 1));
  auto last = Wanted.begin() + static_cast<std::ptrdiff_t>(Index(bottom, 1)) + W;
  std::copy(first + W, last, first);
  std::fill(last - W, last, Blank);
  // A scroll region needs two rows and a terminal that has one; otherwise
  // the band is simply redrawn.
  if (top == bottom || !Capabilities.ScrollRegion) return;
  if (ScrollCount > 0 && Scrolls[ScrollCount - 1].Top == top && Scrolls[ScrollCount - 1].Bottom == bottom) {
    ++Scrolls[ScrollCount - 1].Count;
  } else if (ScrollCount < MaxScrolls) {
    Scrolls[ScrollCount++] = {top, bottom, 1};
  }
  // Scrolls beyond the record are left to the difference: any prefix of the
  // scrolls, followed by the cell difference, gives the same screen.
}

void TerminalScreen::ClearRows(int top, int bottom) {
  top = std::max(top, 1);
  bottom = std::min(bottom, H);
  if (top > bottom) return;
  std::fill(Wanted.begin() + static_cast<std::ptrdiff_t>(Index(top, 1)),
            Wanted.begin() + static_cast<std::ptrdiff_t>(Index(bottom, 1)) + W, Blank);
}

void TerminalScreen::PlaceCursor(int row, int column) {
  WantRow = std::clamp(row, 1, H);
  WantColumn = std::clamp(column, 1, W);
}

void TerminalScreen::ShowCursor(CursorShape shape) {
  WantVisible = true;
  WantShape = shape == CursorShape::Underline ? Shape::Underline : Shape::Block;
}

void TerminalScreen::HideCursor() { WantVisible = false; }

void TerminalScreen::RestoreCursor() {
  WantVisible = true;
  WantShape = Shape::Default;
}

void TerminalScreen::SetFoundCursorStyle(int style) {
  FoundStyle = style;
  Capabilities.CursorStyle = true;
}

void TerminalScreen::RequestRedraw() {
  ShownKnown = false;
  TerminalCursor.Known = false;
  TerminalVisibility = Visibility::Unknown;
  TerminalShape = Shape::Unknown;
  ColoursSet = false;
  KeypadSet = false;  // the keypad mode may have been changed meanwhile
}

// The cheapest way from the terminal's cursor to (row, column): CUP always
// works; when the cursor is known, CR, CR LF, CHA, CUF or writing the cells
// in between over again may be shorter.
void TerminalScreen::MoveTo(int row, int column, const std::uint8_t* shownRow, CursorPlace& cursor,
                            std::string& out) const {
  enum { Cup, Forward, Return, Cha, ReturnLineFeed } best = Cup;
  int bestCost = CupCost(row, column);
  auto consider = [&](decltype(best) way, int cost) {
    if (cost < bestCost) {
      best = way;
      bestCost = cost;
    }
  };
  if (cursor.Known && cursor.Row == row) {
    if (column == cursor.Column) return;
    if (column > cursor.Column) consider(Forward, ForwardCost(shownRow, cursor.Column, column));
    consider(Return, 1 + ForwardCost(shownRow, 1, column));
    if (Capabilities.ColumnMove) consider(Cha, ChaCost(column));
  } else if (cursor.Known && cursor.Row + 1 == row) {
    consider(ReturnLineFeed, 2 + ForwardCost(shownRow, 1, column));
  }
  switch (best) {
    case Cup: AppendCup(out, row, column); break;
    case Forward: AppendForward(out, shownRow, cursor.Column, column); break;
    case Return:
      out += '\r';
      AppendForward(out, shownRow, 1, column);
      break;
    case Cha: AppendCha(out, column); break;
    case ReturnLineFeed:
      // CR first: with output post-processing off a bare LF keeps the column.
      out += "\r\n";
      AppendForward(out, shownRow, 1, column);
      break;
  }
  cursor = {true, row, column};
}

void TerminalScreen::DrawRow(int row, std::uint8_t* shown, CursorPlace& cursor, std::string& out) const {
  const std::uint8_t* want = &Wanted[Index(row, 1)];
  int blankFrom = W + 1;  // from this column on the wanted row is blank
  while (blankFrom > 1 && want[blankFrom - 2] == Blank) --blankFrom;
  for (int column = 1; column <= W; ++column) {
    if (shown[column - 1] == want[column - 1]) continue;
    MoveTo(row, column, shown, cursor, out);
    if (column >= blankFrom) {
      const int stale = static_cast<int>(
          std::count_if(shown + column - 1, shown + W, [](std::uint8_t code) { return code != Blank; }));
      if (stale >= 3) {
        out += "\x1b[K";  // EL: erase to the end of the line
        std::fill(shown + column - 1, shown + W, Blank);
        return;
      }
    }
    out += GlyphUtf8(want[column - 1]);
    shown[column - 1] = want[column - 1];
    // After the last column the cursor waits to wrap, and terminals differ
    // on what the next byte does: the next move must be absolute.
    if (column == W) {
      cursor.Known = false;
    } else {
      cursor.Column = column + 1;
    }
  }
}

void TerminalScreen::DrawDifference(std::vector<std::uint8_t>& shown, CursorPlace& cursor, std::string& out) const {
  for (int row = 1; row <= H; ++row) DrawRow(row, &shown[Index(row, 1)], cursor, out);
}

// Each scroll moves the band up with a scroll region and line feeds at its
// bottom (DECSTBM, CUP, LF), and resets the region (DECSTBM without
// parameters) in the same breath, so rows outside the band never move and
// no region outlives the write.
void TerminalScreen::DrawScrolls(std::vector<std::uint8_t>& shown, CursorPlace& cursor, std::string& out) const {
  for (int i = 0; i < ScrollCount; ++i) {
    const Scroll& scroll = Scrolls[i];
    const int height = scroll.Bottom - scroll.Top + 1;
    const int count = std::min(scroll.Count, height);
    out += "\x1b[";
    AppendNumber(out, scroll.Top);
    out += ';';
    AppendNumber(out, scroll.Bottom);
    out += 'r';
    AppendCup(out, scroll.Bottom, 1);
    out.append(static_cast<std::size_t>(count), '\n');
    out += "\x1b[r";
    auto first = shown.begin() + static_cast<std::ptrdiff_t>(Index(scroll.Top, 1));
    auto last = shown.begin() + static_cast<std::ptrdiff_t>(Index(scroll.Bottom, 1)) + W;
    const std::ptrdiff_t moved = std::ptrdiff_t{count} * W;
    std::copy(first + moved, last, first);
    std::fill(last - moved, last, Blank);
    cursor.Known = false;
  }
}

void TerminalScreen::AppendShape(Shape shape, std::string& out) const {
  if (shape == Shape::Default) {
    AppendFoundShape(out, Capabilities.Shapes, FoundStyle);
  } else {
    out += (shape == Shape::Underline ? Capabilities.Shapes.Underline : Capabilities.Shapes.Block).View();
  }
}

void TerminalScreen::Flush() {
  CursorPlace patchCursor = TerminalCursor;
  PatchBytes.clear();
  if (ShownKnown) {
    std::copy(Shown.begin(), Shown.end(), Trial.begin());
    DrawScrolls(Trial, patchCursor, PatchBytes);
    DrawDifference(Trial, patchCursor, PatchBytes);
  }
  ScrollCount = 0;

  // Erasing the screen (ED 2) and drawing what is not blank is the other way,
  // and the only one when the terminal's content is unknown.
  CursorPlace redrawCursor = TerminalCursor;
  bool redraw = !ShownKnown;
  if (redraw || PatchBytes.size() > 16) {
    std::fill(Cleared.begin(), Cleared.end(), Blank);
    RedrawBytes = "\x1b[2J";
    DrawDifference(Cleared, redrawCursor, RedrawBytes);
    redraw = redraw || RedrawBytes.size() < PatchBytes.size();
  }
  const std::string& body = redraw ? RedrawBytes : PatchBytes;
  if (redraw) {
    Shown.swap(Cleared);
    TerminalCursor = redrawCursor;
    ShownKnown = true;
  } else {
    Shown.swap(Trial);
    TerminalCursor = patchCursor;
  }
  Frame.clear();
  if (Capabilities.AskCursorStyle && !Asked) {
    // Asked once, before anything is drawn; the answers come with the keys.
    Frame += CursorStyleQuery;
    Asked = true;
  }
  if (!KeypadSet) {
    // Keypad transmit mode: the keys then send what the description lists.
    Frame += Capabilities.KeypadTransmit.View();
    KeypadSet = true;
  }
  if (!ColoursSet) {
    Frame += "\x1b[0m";  // SGR 0: the terminal's normal colours are the normal attribute
    ColoursSet = true;
  }
  Frame.append(static_cast<std::size_t>(PendingBells), '\a');
  PendingBells = 0;
  if (!body.empty() && TerminalVisibility != Visibility::Hidden && Capabilities.CursorVisibility) {
    Frame += "\x1b[?25l";  // DECTCEM: no cursor flickering over the cells while they change
    TerminalVisibility = Visibility::Hidden;
  }
  Frame += body;
  SendFrame();
}

// The cursor part of the frame, then the one write.  A terminal without
// DECTCEM shows its cursor all the time; one without cursor styles keeps its
// own.
void TerminalScreen::SendFrame() {
  if (WantVisible) {
    MoveTo(WantRow, WantColumn, &Shown[Index(WantRow, 1)], TerminalCursor, Frame);
    // The shape as found is sent only to undo one of the program's own.
    if (WantShape == Shape::Default && TerminalShape == Shape::Unknown) TerminalShape = Shape::Default;
    if (TerminalShape != WantShape && Capabilities.CursorStyle) {
      AppendShape(WantShape, Frame);
      TerminalShape = WantShape;
    }
    if (TerminalVisibility != Visibility::Shown && Capabilities.CursorVisibility) {
      Frame += "\x1b[?25h";  // DECTCEM
      TerminalVisibility = Visibility::Shown;
    }
  } else if (TerminalVisibility != Visibility::Hidden && Capabilities.CursorVisibility) {
    Frame += "\x1b[?25l";  // DECTCEM
    TerminalVisibility = Visibility::Hidden;
  }
  if (!Frame.empty()) Sink.Send(Frame.data(), Frame.size());
}

void TerminalScreen::Leave() {
  Frame.clear();
  if (KeypadSet) Frame += Capabilities.KeypadLocal.View();
  const bool ownShape = TerminalShape == Shape::Underline || TerminalShape == Shape::Block;
  if (ownShape && Capabilities.CursorStyle) AppendShape(Shape::Default, Frame);
  if (TerminalVisibility != Visibility::Shown && Capabilities.CursorVisibility) Frame += "\x1b[?25h";  // DECTCEM
  KeypadSet = false;
  TerminalShape = Shape::Default;
  TerminalVisibility = Visibility::Shown;
  if (!Frame.empty()) Sink.Send(Frame.data(), Frame.size());
}

// ---------------------------------------------------------------------------
// The terminal behind redirected output.

TerminalBackdrop::TerminalBackdrop(int width, int height, const TerminalCapabilities& capabilities, ByteSink& sink)
    : W(std::max(width, 1)), H(std::max(height, 1)), Capabilities(capabilities), Sink(sink) {
  LastRow.assign(static_cast<std::size_t>(W), Blank);
  ShownLastRow = LastRow;
  Frame.reserve(static_cast<std::size_t>(W) * 3 + 64);
}

void TerminalBackdrop::PutCells(int row, int column, const std::uint8_t* codes, int count) {
  if (row != H || column < 1 || column > W) return;
  count = std::min(count, W - column + 1);
  std::uint8_t* cell = &LastRow[static_cast<std::size_t>(column - 1)];
  for (int i = 0; i < count; ++i) cell[i] = ModelCode(codes[i]);
}

void TerminalBackdrop::ClearRows(int top, int bottom) {
  if (top <= H - 1 && bottom >= 1) ClearPending = true;
  if (bottom >= H) std::fill(LastRow.begin(), LastRow.end(), Blank);
}

void TerminalBackdrop::Flush() {
  Frame.clear();
  if (!KeypadSet) {
    Frame += Capabilities.KeypadTransmit.View();
    KeypadSet = true;
  }
  Frame.append(static_cast<std::size_t>(PendingBells), '\a');
  PendingBells = 0;
  if (ClearPending) {
    Frame += "\x1b[2J\x1b[H";  // ED 2, CUP home
    std::fill(ShownLastRow.begin(), ShownLastRow.end(), Blank);
    ClearPending = false;
  }
  if (LastRow != ShownLastRow || !LastRowKnown) {
    // DECSC, the row from its first column up to its last glyph, EL, DECRC.
    Frame +=
        "\x1b"
        "7";
    AppendCup(Frame, H, 1);
    const auto end = std::find_if(LastRow.rbegin(), LastRow.rend(), [](std::uint8_t code) { return code != Blank; });
    for (auto cell = LastRow.begin(); cell != end.base(); ++cell) Frame += GlyphUtf8(*cell);
    Frame +=
        "\x1b[K\x1b"
        "8";
    ShownLastRow = LastRow;
    LastRowKnown = true;
  }
  if (!Frame.empty()) Sink.Send(Frame.data(), Frame.size());
}

void TerminalBackdrop::RequestRedraw() {
  KeypadSet = false;
  // A last row the program drew is drawn again; a blank one is left as the
  // shell has it.
  LastRowKnown = std::all_of(LastRow.begin(), LastRow.end(), [](std::uint8_t code) { return code == Blank; });
  if (LastRowKnown) ShownLastRow = LastRow;
}

void TerminalBackdrop::Leave() {
  if (!KeypadSet) return;
  Frame.assign(Capabilities.KeypadLocal.View());
  KeypadSet = false;
  if (!Frame.empty()) Sink.Send(Frame.data(), Frame.size());
}
