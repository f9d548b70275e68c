// Output to a byte stream (standard output redirected to a file or a pipe):
// one byte per character, line ends as 13 10, no wrapping, and the column
// counter of the stream.  The stream reports no failure, so a failed write
// is simply lost.  What is written stays in the stream until it is released:
// before the program waits for input that is not there yet, and at the end.
#include <cstdint>
#include <string_view>

#include "console/console_output.h"
#include "console/console_run.h"
#include "console/screen_output.h"

namespace {

constexpr std::uint8_t CarriageReturn = 13;
constexpr std::uint8_t LineFeed = 10;

ByteOutput& Stream() { return *Run().Machine.StandardOutput; }

}  // namespace

void OutgoingBytes::Send() {
  if (Count != 0) Stream().WriteBytes(Bytes, Count);
  Count = 0;
}

void StreamOutput::PutOne(std::uint8_t code, OutgoingBytes& out) {
  if (code != CarriageReturn && code != LineFeed) {
    PutCode(code, out);
    return;
  }
  out.Add(CarriageReturn);
  out.Add(LineFeed);
  Run().State.StreamColumn = 1;
  LineEnded();
}

void StreamOutput::PutCode(std::uint8_t code, OutgoingBytes& out) {
  out.Add(code);
  ++Run().State.StreamColumn;
}

void StreamOutput::Put(std::uint8_t code) {
  OutgoingBytes out;
  PutOne(code, out);
}

void StreamOutput::Put(std::string_view text) {
  OutgoingBytes out;
  for (char c : text) PutOne(static_cast<std::uint8_t>(c), out);
}

int StreamOutput::Column() const { return Run().State.StreamColumn; }

void StreamOutput::Release() { Stream().Flush(); }

// The stream gets the typed text at the end, where the screen would show it.
void StreamLineView::Finish(const EditedLine& line) { WriteText(line.View()); }
