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

// The bytes of a word that are 0, each as its top bit; below the lowest one
// that is 0 none is set falsely, so the lowest set bit is exact.
constexpr std::uint64_t ZeroBytes(std::uint64_t word) {
  return (word - 0x0101010101010101) & ~word & 0x8080808080808080;
}

// The line ends among the eight bytes at `at`, each as the top bit of its
// byte, the first byte lowest.
std::uint64_t LineEndsAt(const char* at) {
  std::uint64_t word = 0;
  std::memcpy(&word, at, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return ZeroBytes(word ^ 0x0D0D0D0D0D0D0D0D) | ZeroBytes(word ^ 0x0A0A0A0A0A0A0A0A);
}

// The position of the first carriage return or line feed, or the length:
// eight bytes at a time, the last eight read where they end, over bytes
// already looked at.
std::size_t LineEndIn(std::string_view text) {
  const std::size_t size = text.size();
  if (size < 8) {
    std::size_t i = 0;
    while (i < size && text[i] != '\r' && text[i] != '\n') ++i;
    return i;
  }
  for (std::size_t i = 0; i + 8 <= size; i += 8) {
    if (const std::uint64_t ends = LineEndsAt(text.data() + i); ends != 0)
      return i + static_cast<std::size_t>(std::countr_zero(ends) / 8);
  }
  if (size % 8 == 0) return size;
  // The last eight bytes, of which the first 8 - size % 8 were looked at.
  const std::uint64_t ends = LineEndsAt(text.data() + size - 8) >> (8 * (8 - size % 8));
  return ends != 0 ? size - size % 8 + static_cast<std::size_t>(std::countr_zero(ends) / 8) : size;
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

// The text between line ends as it is, each line end as 13 10.
void StreamOutput::Put(std::string_view text) {
  for (;;) {
    const std::size_t lineEnd = LineEndIn(text);
    if (lineEnd != 0) PutCodes(text.substr(0, lineEnd));
    if (lineEnd == text.size()) return;
    PutLineEnd();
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
