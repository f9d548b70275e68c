// Output to a byte stream (standard output redirected to a file or a pipe):
// one byte per character, line ends as 13 10, no wrapping, and the column
// counter of the stream.  The stream reports no failure, so a failed write
// is simply lost.  What is written stays in the stream until it is released:
// before the program waits for input that is not there yet, and at the end.
#include "console/stream_output.h"

#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

constexpr std::string_view CrLf = "\r\n";

// Sixteen bytes compared at once; the compiler gives each processor its own
// vector instructions for it (or plain ones where it has none).
using SixteenBytes = unsigned char __attribute__((vector_size(16)));

// All ones in each of the sixteen bytes at `at` that is a carriage return
// or a line feed.
[[gnu::always_inline]] inline SixteenBytes LineEndsAmong16(const char* at) {
  SixteenBytes bytes;
  std::memcpy(&bytes, at, sizeof bytes);
  return (bytes == '\r') | (bytes == '\n');
}

[[gnu::always_inline]] inline bool AnySet(SixteenBytes bytes) {
  std::uint64_t halves[2];
  std::memcpy(halves, &bytes, sizeof halves);
  return (halves[0] | halves[1]) != 0;
}

// Whether any byte of the word is 13 or 10: a byte of the word XOR the
// pattern is zero exactly where it matches, and the borrow trick finds a
// zero byte without a false one where no byte is zero.
template <class Word>
[[gnu::always_inline]] inline bool LineEndInWord(Word word) {
  constexpr Word Ones = static_cast<Word>(~Word{0}) / 0xFF;
  constexpr Word Highs = Ones * 0x80;
  const Word returns = word ^ (Ones * Word{'\r'}), feeds = word ^ (Ones * Word{'\n'});
  return ((((returns - Ones) & ~returns) | ((feeds - Ones) & ~feeds)) & Highs) != 0;
}

template <class Word>
[[gnu::always_inline]] inline bool LineEndAmongEnds(const char* data, std::size_t size) {
  Word first, last;
  std::memcpy(&first, data, sizeof first);
  std::memcpy(&last, data + size - sizeof last, sizeof last);
  return LineEndInWord(first) || LineEndInWord(last);
}

// Whether the text holds a line end at all, most texts holding none: sixteen
// bytes at a time, the last sixteen overlapping those before them, the
// findings gathered and tested once; a shorter text as two words that
// overlap.
bool HasLineEnd(std::string_view text) {
  const char* const data = text.data();
  const std::size_t size = text.size();
  if (size >= 16) {
    SixteenBytes found = LineEndsAmong16(data + size - 16);
    for (std::size_t i = 0; i + 16 < size; i += 16) found |= LineEndsAmong16(data + i);
    return AnySet(found);
  }
  if (size >= 8) return LineEndAmongEnds<std::uint64_t>(data, size);
  if (size >= 4) return LineEndAmongEnds<std::uint32_t>(data, size);
  if (size >= 2) return LineEndAmongEnds<std::uint16_t>(data, size);
  return size == 1 && (data[0] == '\r' || data[0] == '\n');
}

// The position of the first carriage return or line feed, or the length.
std::size_t LineEndIn(std::string_view text) {
  std::size_t i = 0;
  while (i != text.size() && text[i] != '\r' && text[i] != '\n') ++i;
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

void StreamOutput::PutLineEnd() {
  Stream.WriteBytes(reinterpret_cast<const std::uint8_t*>(CrLf.data()), CrLf.size());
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
  if (!HasLineEnd(text)) [[likely]] {
    StreamOutput::PutPlain(text);
    return;
  }
  PutLines(text, LineEndIn(text));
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
