// Where the console's text goes, chosen once when the console starts: the
// display's cells, a byte stream (a file or a pipe), or a dumb terminal that
// takes text only.  Each output also shows the line being edited in its own
// way.  The print operations of screen_output.cpp and the line editor reach
// them only through the two interfaces here.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/console.h"

// ---------------------------------------------------------------------------
// The interfaces.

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
};

class ConsoleOutput {
 public:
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
  // Input will be waited for, or the program ends: nothing may stay held.
  virtual void Release() {}
  virtual LineView& Line() = 0;
};

// ---------------------------------------------------------------------------
// The display's cells (standard output is the console).  Rows 1..H-1 are the
// text area; row H holds the key label line; teletype text uses all H rows.

class CellLineView final : public LineView {
 public:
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

  int StartRow = 1;  // the cell of character 0; the row may scroll off the top
  int StartColumn = 1;
  int ShownLength = 0;  // how much of the line the screen shows
};

class CellOutput final : public ConsoleOutput {
 public:
  void Put(std::uint8_t code) override;
  void Put(std::string_view text) override;
  int Column() const override;
  void TeletypeText(std::string_view text) override;
  void TeletypeLineEnd() override;
  LineView& Line() override { return View; }

 private:
  CellLineView View;
};

// The cells of the display, whatever the output: the display is there (the
// terminal, or one that shows nothing) also when standard output is not.
void ClearCells();
void DrawKeyLabelLine();
// The display's cursor on the console's cursor (a pending wrap shows in column W).
void PlaceDisplayCursor();

// ---------------------------------------------------------------------------
// A byte stream: one byte per character, line ends as 13 10, no wrapping;
// the stream holds the bytes until the console releases them.  The typed
// line is written once it is finished, where the screen would show it.

class StreamLineView final : public LineView {
 public:
  void Begin() override {}
  void Show(const EditedLine&, int) override {}
  void Finish(const EditedLine& line) override;
};

class StreamOutput : public ConsoleOutput {
 public:
  void Put(std::uint8_t code) override;
  void Put(std::string_view text) override;
  int Column() const override;
  void TeletypeText(std::string_view text) override { Put(text); }
  void TeletypeLineEnd() override { Put(std::uint8_t{13}); }
  void Release() override;
  LineView& Line() override { return View; }

 protected:
  // Characters that are no line ends.
  virtual void PutCodes(std::string_view codes);
  virtual void LineEnded() {}
  // Bytes into the stream as they are.
  static void Send(std::string_view bytes);

 private:
  StreamLineView View;
};

// ---------------------------------------------------------------------------
// A dumb terminal (standard output a terminal that cannot place its cursor):
// the byte stream with every code as its glyph in UTF-8, sent at every
// update; the line is edited on its row with backspaces and by writing
// characters again.

class TeletypeOutput;

class TeletypeLineView final : public LineView {
 public:
  explicit TeletypeLineView(TeletypeOutput& output) : Output(output) {}
  void Begin() override;
  void Show(const EditedLine& line, int from) override;
  void Finish(const EditedLine& line) override;

 private:
  void MoveTo(int column);

  TeletypeOutput& Output;
  // The row: from column Room back, a window on the text from WindowStart
  // on, as Echoed says it shows; the terminal's cursor on column EchoColumn
  // of the window.
  int Room = 0;
  int WindowStart = 0;
  std::uint8_t Echoed[String::Capacity] = {};
  int EchoedLength = 0;
  int EchoColumn = 0;
};

class TeletypeOutput final : public StreamOutput {
 public:
  TeletypeOutput() : View(*this) {}
  void Bell() override;
  void Update() override { Release(); }
  LineView& Line() override { return View; }

  // The line editor's bytes: they leave the column counter alone, and no
  // control byte but backspace, carriage return, line feed and the bell.
  void EchoGlyph(std::uint8_t code);
  void EchoBackspace();
  // Back to column 1 of the row the line is on with the text before the
  // line written again, or, when that text is not known, onto a fresh row.
  void EchoRowStart();
  // Onto a fresh row; the line is then the only text on its row.
  void EchoNewRow();
  // The finished line, shown already: the column counter moves on as if it
  // had been written.
  void EchoLineDone(std::string_view text);

 protected:
  void PutCodes(std::string_view codes) override;
  void LineEnded() override;

 private:
  void PutGlyph(std::uint8_t code);
  void NoteRowCode(std::uint8_t code);

  TeletypeLineView View;
  // What the terminal's current stream line holds, so that the line editor
  // can write it again after a carriage return.
  std::uint8_t RowCodes[String::Capacity] = {};
  int RowLength = 0;
  bool RowKnown = true;
  bool FreshRow = false;  // the line editor went on to a row of its own
};
