// The display on a terminal: a cell model of what the program wants shown and
// a model of what the terminal shows, and a renderer that sends the difference
// as standard escape sequences, one write per update.  The renderer knows
// nothing of file descriptors: its bytes go to a ByteSink, so tests can read
// them into a terminal emulator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/terminal_capabilities.h"

// Where the renderer's bytes go: one Send per update, which the sink may
// hold until Release.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void Send(const char* bytes, std::size_t count) = 0;
  virtual void Release() {}
};

// Bytes that put a terminal back in a sane state from any state the renderer
// can leave it in (a scroll region still set after a cut write included),
// keeping the cursor where it is: safe to write from a signal handler.  Once
// the program has `shaped` the cursor, the cursor gets the style the
// terminal reported (`foundStyle`, a DECSCUSR value) or, with -1, the
// terminal's default.  Returns the length written into `out`
// (EmergencyBytesCapacity at most).
inline constexpr std::size_t EmergencyBytesCapacity = 96;
std::size_t EmergencyResetSequence(const TerminalCapabilities& capabilities, int foundStyle, bool shaped, char* out);

// A display on a terminal, as the session that owns the terminal drives it.
class TerminalDisplay : public TextDisplay {
 public:
  // The terminal's content is no longer known (the user's shell drew over it,
  // or the window was resized): the next Flush draws it again.
  virtual void RequestRedraw() = 0;
  // Sends what leaves the terminal as the program found it.
  virtual void Leave() = 0;
  // Whether an update has asked the terminal for its cursor style.
  virtual bool AskedCursorStyle() const { return false; }
  // Someone else may have written to the terminal since the last update
  // (the terminal's own echo of keys typed to another program): the next
  // one places the cursor afresh.
  virtual void ForgetCursorPlace() {}
  // The cursor style the terminal reported (a DECSCUSR value), which leaving
  // restores; an answer also proves that the terminal takes cursor styles.
  virtual void SetFoundCursorStyle(int /*style*/) {}
};

class TerminalScreen : public TerminalDisplay {
 public:
  // A display of width x height cells (both at least 1) that draws into `sink`.
  TerminalScreen(int width, int height, const TerminalCapabilities& capabilities, ByteSink& sink);

  int Width() const override { return W; }
  int Height() const override { return H; }
  int StartRow() const override { return 1; }
  int StartColumn() const override { return 1; }

  void PutCells(int row, int column, const std::uint8_t* codes, int count) override;
  void ScrollUp(int top, int bottom) override;
  void ClearRows(int top, int bottom) override;
  void PlaceCursor(int row, int column) override;
  void ShowCursor(CursorShape shape) override;
  void HideCursor() override;
  void RestoreCursor() override;
  void Bell() override { ++PendingBells; }
  void Flush() override;
  void Release() override { Sink.Release(); }

  // The next Flush draws the whole screen again.
  void RequestRedraw() override;
  // The cursor visible, in the shape it had (the reported style, else the
  // terminal's default) if the program changed it, the keypad in its normal
  // mode.  Nothing when that is so already.
  void Leave() override;
  // From now on the cursor is shaped also where the description does not
  // declare it.
  void SetFoundCursorStyle(int style) override;
  bool AskedCursorStyle() const override { return Asked; }
  void ForgetCursorPlace() override { TerminalCursor.Known = false; }

  // The code the program last put at a cell (0 and 255, drawn as blanks, read
  // back as 32).
  std::uint8_t Cell(int row, int column) const { return Wanted[Index(row, column)]; }

 private:
  enum class Shape : std::uint8_t { Unknown, Default, Underline, Block };
  enum class Visibility : std::uint8_t { Unknown, Hidden, Shown };
  struct CursorPlace {
    bool Known = false;  // false also in the pending-wrap state after column W
    int Row = 1;
    int Column = 1;
  };
  struct Scroll {
    int Top, Bottom, Count;
  };
  static constexpr int MaxScrolls = 8;

  std::size_t Index(int row, int column) const {
    return static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(W) + static_cast<std::size_t>(column - 1);
  }

  void DrawScrolls(std::vector<std::uint8_t>& shown, CursorPlace& cursor, std::string& out) const;
  void DrawDifference(std::vector<std::uint8_t>& shown, CursorPlace& cursor, std::string& out) const;
  void DrawRow(int row, std::uint8_t* shown, CursorPlace& cursor, std::string& out) const;
  void MoveTo(int row, int column, const std::uint8_t* shownRow, CursorPlace& cursor, std::string& out) const;
  void AppendShape(Shape shape, std::string& out) const;
  void SendFrame();

  int W, H;
  TerminalCapabilities Capabilities;
  ByteSink& Sink;

  std::vector<std::uint8_t> Wanted;   // what the program put on the display
  std::vector<std::uint8_t> Shown;    // what the terminal shows now
  std::vector<std::uint8_t> Trial;    // scratch: Shown after this update, by scrolling and patching
  std::vector<std::uint8_t> Cleared;  // scratch: Shown after this update, by erasing and drawing
  bool ShownKnown = false;

  Scroll Scrolls[MaxScrolls] = {};
  int ScrollCount = 0;
  int PendingBells = 0;

  int WantRow = 1, WantColumn = 1;
  bool WantVisible = false;
  Shape WantShape = Shape::Default;

  CursorPlace TerminalCursor;
  Visibility TerminalVisibility = Visibility::Unknown;
  Shape TerminalShape = Shape::Unknown;
  bool ColoursSet = false;
  bool KeypadSet = false;  // keypad transmit mode sent, not yet undone
  bool Asked = false;
  int FoundStyle = -1;

  std::string PatchBytes, RedrawBytes, Frame;
};

// The terminal of a run whose standard output goes elsewhere (a file, or a
// pipe that may well end on this same terminal, through tee or a pager): the
// program's text reaches the terminal, if at all, by another way, so this
// display does only what the text cannot.  It clears the terminal, with the
// cursor home where the text goes on; it draws and blanks the key label line
// on the last row, with the cursor put back where the text left it; it rings
// the bell and sets the keypad mode.  The cursor is the text's: it is never
// moved, hidden or shaped, and stays visible.
class TerminalBackdrop : public TerminalDisplay {
 public:
  TerminalBackdrop(int width, int height, const TerminalCapabilities& capabilities, ByteSink& sink);

  int Width() const override { return W; }
  int Height() const override { return H; }
  int StartRow() const override { return 1; }
  int StartColumn() const override { return 1; }

  // Of the cells, only the last row is drawn: the key label line.
  void PutCells(int row, int column, const std::uint8_t* codes, int count) override;
  void ScrollUp(int, int) override {}
  // A band of the text area clears the whole terminal.
  void ClearRows(int top, int bottom) override;
  void PlaceCursor(int, int) override {}
  void ShowCursor(CursorShape) override {}
  void HideCursor() override {}
  void RestoreCursor() override {}
  void Bell() override { ++PendingBells; }
  void Flush() override;
  void Release() override { Sink.Release(); }

  void RequestRedraw() override;
  void Leave() override;

 private:
  int W, H;
  TerminalCapabilities Capabilities;
  ByteSink& Sink;
  std::vector<std::uint8_t> LastRow;       // what the program put on the last row
  std::vector<std::uint8_t> ShownLastRow;  // what the terminal shows there
  bool LastRowKnown = true;
  bool ClearPending = false;
  bool KeypadSet = false;
  int PendingBells = 0;
  std::string Frame;
};
