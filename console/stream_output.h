// A byte stream: one byte per character, line ends as 13 10, no wrapping;
// the stream holds the bytes until the console releases them.  The typed
// line is written once it is finished, where the screen would show it.
// StreamOutput is what a file or a pipe and a dumb terminal share;
// RedirectedOutput is standard output redirected to a file or a pipe.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/cell_output.h"
#include "console/console_output.h"
#include "console/console_state.h"
#include "platform/platform.h"

class StreamOutput;

class StreamLineView final : public LineView {
 public:
  explicit StreamLineView(StreamOutput& output) : Output(output) {}
  void Begin() override {}
  void Show(const EditedLine&, int) override {}
  void Finish(const EditedLine& line) override;

 private:
  StreamOutput& Output;
};

class StreamOutput : public ConsoleOutput {
 public:
  StreamOutput(ConsoleState& state, ByteOutput& stream) : State(state), Stream(stream), View(*this) {}
  void Put(std::uint8_t code) override;
  void Put(std::string_view text) override;
  void PutPlain(std::string_view text) override {
    if (!text.empty()) PutCodes(text);
  }
  int Column() const override;
  void ReportText(std::string_view text) override { Put(text); }
  void ReportLineEnd() override { Put(std::uint8_t{13}); }
  void Release() override;
  LineView& Line() override { return View; }

  ConsoleState& State;  // the stream column, and the width a terminal wraps at

 protected:
  // Characters that are no line ends.
  virtual void PutCodes(std::string_view codes);
  virtual void LineEnded() {}
  // Bytes into the stream as they are.
  void PutBytes(std::string_view bytes);
  // 13 10, and the column back to 1.
  void PutLineEnd();

 private:
  [[gnu::noinline]] void PutLines(std::string_view text, std::size_t lineEnd);

  ByteOutput& Stream;
  StreamLineView View;
};

// Standard output redirected to a file or a pipe.  The display behind it
// (the terminal the user types at, or one that shows nothing) is still
// cleared, keeps its key label line and rings the bell, so that the
// terminal shows no stale screen while the text goes elsewhere.
class RedirectedOutput final : public StreamOutput {
 public:
  RedirectedOutput(ConsoleState& state, DisplayCells& backdrop, ByteOutput& stream)
      : StreamOutput(state, stream), Backdrop(backdrop) {}
  void Clear() override { Changed().Clear(); }
  void ShowKeyLabelLine(bool shown) override { Changed().ShowKeyLabelLine(shown); }
  void Bell() override { Changed().Display.Bell(); }
  void HideCursor() override { Changed().Display.HideCursor(); }
  void RestoreCursor() override { Changed().RestoreCursor(); }
  // Only the cells' own line view shows the input cursor, so there is none
  // to hide here: the display's update alone, and only when this output has
  // changed the display since the last (most operations change only the
  // stream).
  void ShowNow() override {
    if (!BackdropChanged) return;
    BackdropChanged = false;
    Backdrop.Display.Flush();
  }
  void Release() override;

 private:
  // The display, about to be changed.
  DisplayCells& Changed() {
    BackdropChanged = true;
    return Backdrop;
  }

  DisplayCells& Backdrop;
  bool BackdropChanged = true;  // what the display had at the start is shown too
};
