// Output to a byte stream (standard output redirected to a file or a pipe):
// one byte per character, line ends as 13 10, no wrapping, and the column
// counter of the stream.  The stream reports no failure, so a failed write
// is simply lost.  What is written stays in the stream until it is released:
// before the program waits for input that is not there yet, and at the end.
#include "console/stream_output.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

constexpr std::string_view CrLf = "\r\n";

// The position of the first carriage return or line feed, or the length.
// The C library's memchr looks at many bytes at a time: the line feed first,
// then the carriage return before it.
std::size_t LineEndIn(std::string_view text) {
  const char* const data = text.data();
  const auto* feed = static_cast<const char*>(std::memchr(data, '\n', text.size()));
  const std::size_t before = feed != nullptr ? static_cast<std::size_t>(feed - data) : text.size();
  const auto* carriage = static_cast<const char*>(std::memchr(data, '\r', before));
  return carriage != nullptr ? static_cast<std::size_t>(carriage - data) : before;
}

}  // namespace

void StreamOutput::PutBytes(std::string_view bytes) {
  if (!bytes.empty()) Stream.WriteBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

void StreamOutput::PutCodes(std::string_view codes) {
  PutBytes(codes);
  State.StreamColumn += static_cast<int>(codes.size());
}

void StreamOutput::PutLineEnd() {
  PutBytes(CrLf);
  State.StreamColumn = 1;
  LineEnded();
}

void StreamOutput::Put(std::uint8_t code) {
  if (code == '\r' || code == '\n') {
    PutLineEnd();
    return;
  }
  const char text[] = {static_cast<char>(code)};
  PutCodes(std::string_view(text, 1));
}

// The text between line ends as it is, each line end as 13 10.  A text
// without a line end, the common one, is one piece.
void StreamOutput::Put(std::string_view text) {
  const std::size_t lineEnd = LineEndIn(text);
  if (lineEnd == text.size()) [[likely]] {
    if (lineEnd != 0) PutCodes(text);
    return;
  }
  PutLines(text, lineEnd);
}

// `text` from its first line end on, at `lineEnd`.
void StreamOutput::PutLines(std::string_view text, std::size_t lineEnd) {
  for (;;) {
    if (lineEnd != 0) PutCodes(text.substr(0, lineEnd));
    if (lineEnd == text.size()) return;
    PutLineEnd();
    text.remove_prefix(lineEnd + 1);
    lineEnd = LineEndIn(text);
  }
}

int StreamOutput::Column() const { return State.StreamColumn; }

void StreamOutput::Release() { Stream.Flush(); }

void RedirectedOutput::Release() {
  Backdrop.Display.Release();
  StreamOutput::Release();
}

// The stream gets the typed text at the end, where the screen would show it.
void StreamLineView::Finish(const EditedLine& line) {
  Output.Put(line.View());
  Output.ShowNow();
}
