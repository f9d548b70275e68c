// A dumb terminal (standard output a terminal that cannot place its cursor):
// the byte stream with every code as its glyph in UTF-8, sent at every
// update; the line is edited on its row with backspaces and by writing
// characters again.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/console.h"
#include "console/console_output.h"
#include "console/console_state.h"
#include "console/stream_output.h"
#include "platform/platform.h"

class TeletypeOutput;

class TeletypeLineView final : public LineView {
 public:
  explicit TeletypeLineView(TeletypeOutput& output) : Output(output) {}
  void Begin() override;
  void Show(const EditedLine& line, int from) override;
  void Finish(const EditedLine& line) override;
  // The row again, the text before the line and the window, after the shell
  // has had the terminal.
  void Resumed() override;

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
  TeletypeOutput(ConsoleState& state, ByteOutput& stream) : StreamOutput(state, stream), View(*this) {}
  // A dumb terminal has no screen to clear, no row to keep the key label
  // line on and a cursor of its own: its text simply runs on.
  void Clear() override {}
  void ShowKeyLabelLine(bool) override {}
  void Bell() override;
  void HideCursor() override {}
  void RestoreCursor() override {}
  // Someone reads the terminal: every change goes out at once.
  void ShowNow() override { Release(); }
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
