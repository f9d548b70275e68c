// Where the console's text goes, chosen once when the console starts: the
// display's cells (cell_output.h), a byte stream such as a file or a pipe
// (stream_output.h), or a dumb terminal that takes text only
// (teletype_output.h).  Each output also shows the line being edited in its
// own way.  The print operations of screen_output.cpp and the line editor
// reach them only through the two interfaces here.
#pragma once

#include <cstdint>
#include <string_view>

// The line being edited, as the line editor holds it: the text and the
// cursor's index in it.
struct EditedLine {
  const std::uint8_t* Text;
  int Length;
  int Cursor;
  std::string_view View() const { return {reinterpret_cast<const char*>(Text), static_cast<std::size_t>(Length)}; }
};

// How the line being edited is shown.
class LineView {
 public:
  virtual ~LineView() = default;
  // A line begins where the output stands.
  virtual void Begin() = 0;
  // The text has changed from index `from` on, or only the cursor has moved
  // (`from` is then the length): shown at once.
  virtual void Show(const EditedLine& line, int from) = 0;
  // The line is finished: from now on it stands as written output.
  virtual void Finish(const EditedLine& line) = 0;
  // The keyboard is about to be waited on, and has been: the input cursor.
  virtual void Waiting(bool /*insertMode*/) {}
  virtual void Waited() {}
  // The program was stopped and continued: a view that the display does not
  // draw again shows the line again itself.
  virtual void Resumed() {}
};

// Every operation of the console's text goes through an output, so each
// output decides what its screen, if it has one, does with it.
class ConsoleOutput {
 public:
  virtual ~ConsoleOutput() = default;
  // One character with its control meaning (a line end for 13 and 10).
  virtual void Put(std::uint8_t code) = 0;
  // The characters of `text` as by Put.
  virtual void Put(std::string_view text) = 0;
  // The same for a text known to hold no control code.
  virtual void PutPlain(std::string_view text) { Put(text); }
  // The column counter that the item rule and the zones read.
  virtual int Column() const = 0;
  // The report text of the ends (the fatal report, "*Break*" and the exit
  // pause): character by character at the cursor, with CR LF line ends.
  virtual void ReportText(std::string_view text) = 0;
  virtual void ReportLineEnd() = 0;
  // The screen blank, the key label line again while it is shown, the
  // cursor at row 1, column 1.
  virtual void Clear() = 0;
  // The key label line on the last row as ConsoleState now says: drawn, or
  // that row blank.
  virtual void ShowKeyLabelLine(bool shown) = 0;
  virtual void Bell() = 0;
  // At the start: output leaves the display's cursor hidden; only line input
  // shows it.
  virtual void HideCursor() = 0;
  // At the end: the display's cursor at the current position, in its shape
  // at start.
  virtual void RestoreCursor() = 0;
  // One change is complete: it is shown now wherever someone may watch, with
  // the input cursor hidden.
  virtual void ShowNow() = 0;
  // Input will be waited for, or the program ends: nothing may stay held,
  // the display's updates first.
  virtual void Release() = 0;
  virtual LineView& Line() = 0;
};
