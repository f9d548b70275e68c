// A byte stream: one byte per character, line ends as 13 10, no wrapping;
// the stream holds the bytes until the console releases them.  The typed
// line is written once it is finished, where the screen would show it.
#pragma once

#include <cstdint>
#include <string_view>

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
  StreamOutput(ConsoleState& state, TextDisplay& display, ByteOutput& stream)
      : ConsoleOutput(display), State(state), Stream(stream), View(*this) {}
  void Put(std::uint8_t code) override;
  void Put(std::string_view text) override;
  int Column() const override;
  void TeletypeText(std::string_view text) override { Put(text); }
  void TeletypeLineEnd() override { Put(std::uint8_t{13}); }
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
