// Where the console's text goes, chosen once when the console starts: the
// display's cells (cell_output.h), a byte stream such as a file or a pipe
// (stream_output.h), or a dumb terminal that takes text only
// (teletype_output.h).  Each output also shows the line being edited in its
// own way.  The print operations of screen_output.cpp and the line editor
// reach them only through the two interfaces here.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/platform.h"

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

class ConsoleOutput {
 public:
  explicit ConsoleOutput(TextDisplay& display) : Screen(display) {}
  virtual ~ConsoleOutput() = default;
  // One character with its control meaning (a line end for 13 and 10).
  virtual void Put(std::uint8_t code) = 0;
  // The characters of `text` as by Put.
  virtual void Put(std::string_view text) = 0;
  // The column counter that the item rule and the zones read.
  virtual int Column() const = 0;
  // The fatal report, "*Break*" and the exit pause: written as a teletype
  // writes, at the cursor with CR LF line ends.
  virtual void TeletypeText(std::string_view text) = 0;
  virtual void TeletypeLineEnd() = 0;
  // The bell, besides the display's own.
  virtual void Bell() {}
  // One change is complete: it is shown now wherever someone may watch.
  virtual void Update() {}
  // Input will be waited for, or the program ends: nothing may stay held,
  // the display's updates first.
  virtual void Release() { Screen.Release(); }
  virtual LineView& Line() = 0;

  // One change is complete: the output's Update, then the display's.
  void ShowNow() {
    Update();
    Screen.Flush();
  }

 protected:
  TextDisplay& Screen;  // there also when standard output is not the console
};
