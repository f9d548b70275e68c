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

// Sixteen bytes compared at once; the compiler gives each processor its own
// vector instructions for it (or plain ones where it has none).
using SixteenBytes = unsigned char __attribute__((vector_size(16)));

// The first carriage return or line feed among the sixteen bytes at `at`,
// or 16.
[[gnu::always_inline]] inline unsigned LineEndAmong16(const char* at) {
  SixteenBytes bytes;
  std::memcpy(&bytes, at, sizeof bytes);
  const SixteenBytes ends = (bytes == '\r') | (bytes == '\n');  // all ones where it is either
  std::uint64_t halves[2];
  std::memcpy(halves, &ends, sizeof halves);
  if constexpr (std::endian::native == std::endian::big) {
    halves[0] = __builtin_bswap64(halves[0]);
    halves[1] = __builtin_bswap64(halves[1]);
  }
  if ((halves[0] | halves[1]) == 0) [[likely]]
    return 16;
  return halves[0] != 0 ? static_cast<unsigned>(std::countr_zero(halves[0])) / 8
                        : 8 + static_cast<unsigned>(std::countr_zero(halves[1])) / 8;
}

// The position of the first carriage return or line feed, or the length:
// one pass, sixteen bytes at a time, the last sixteen overlapping those
// before them; a text shorter than that byte by byte.
std::size_t LineEndIn(std::string_view text) {
  const char* const data = text.data();
  const std::size_t size = text.size();
  if (size < 16) {
    std::size_t i = 0;
    while (i != size && data[i] != '\r' && data[i] != '\n') ++i;
    return i;
  }
  for (std::size_t i = 0; i + 16 < size; i += 16)
    if (const unsigned found = LineEndAmong16(data + i); found != 16) return i + found;
  const unsigned found = LineEndAmong16(data + size - 16);
  return found != 16 ? size - 16 + found : size;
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
