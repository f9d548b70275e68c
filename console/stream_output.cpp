// Output to a byte stream (standard output redirected to a file or a pipe):
// one byte per character, line ends as 13 10, no wrapping, and the column
// counter of the stream.  The stream reports no failure, so a failed write
// is simply lost.  What is written stays in the stream until it is released:
// before the program waits for input that is not there yet, and at the end.
#include "console/stream_output.h"

#include <cstdint>
#include <string_view>

namespace {

constexpr std::string_view CrLf = "\r\n";

// The position of the first carriage return or line feed, or the length.
std::size_t LineEndIn(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] != '\r' && text[i] != '\n') ++i;
  return i;
}

}  // namespace

void StreamOutput::PutBytes(std::string_view bytes) {
  if (!bytes.empty()) Stream.WriteBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

void StreamOutput::PutCodes(std::string_view codes) {
  PutBytes(codes);
  State.StreamColumn += static_cast<int>(codes.size());
}

void StreamOutput::Put(std::uint8_t code) {
  const char text[] = {static_cast<char>(code)};
  Put(std::string_view(text, 1));
}

// The text between line ends as it is, each line end as 13 10.
void StreamOutput::Put(std::string_view text) {
  for (;;) {
    const std::size_t lineEnd = LineEndIn(text);
    PutCodes(text.substr(0, lineEnd));
    if (lineEnd == text.size()) return;
    PutBytes(CrLf);
    State.StreamColumn = 1;
    LineEnded();
    text.remove_prefix(lineEnd + 1);
  }
}

int StreamOutput::Column() const { return State.StreamColumn; }

void StreamOutput::Release() { Stream.Flush(); }

// The stream gets the typed text at the end, where the screen would show it.
void StreamLineView::Finish(const EditedLine& line) {
  Output.Put(line.View());
  Output.ShowNow();
}
