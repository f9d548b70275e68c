// Standard input redirected from a file or a pipe, in place of the keyboard:
// one byte a key for the line editor, one byte a poll.
#include "console/stream_input.h"

#include <cstdint>

#include "numeric/numeric.h"

namespace {

constexpr int CarriageReturn = 13;
constexpr int LineFeed = 10;

}  // namespace

int StreamInput::NextByte() {
  if (!Bytes.ByteWaiting()) Output.Release();
  return Bytes.ReadByte();
}

// A line feed ends the line like Enter, except straight after a carriage
// return, so that files with CR LF and with LF line ends both read one line
// per line.  An interrupt signal is Ctrl-Break.
Key StreamInput::TakeKey(LineView&, bool) {
  for (;;) {
    const int byte = NextByte();
    if (byte == EndOfStream) return Key::LostKey();
    if (byte == StreamInterrupted) return Key::BreakKey();
    const bool afterReturn = AfterReturn;
    AfterReturn = byte == CarriageReturn;
    if (byte != LineFeed) return Key::Character(static_cast<std::uint8_t>(byte));
    if (!afterReturn) return Key::Character(CarriageReturn);
  }
}

// The next byte, never nothing; the end of the input is the normal end of
// the program.  A poll drops Ctrl-Break.  A byte taken here stands between a
// carriage return and a line feed, which then ends a line of its own.
String StreamInput::Poll() {
  AfterReturn = false;
  int byte = NextByte();
  while (byte == StreamInterrupted) byte = NextByte();
  if (byte == EndOfStream) EndProgram();
  return OneCharacter(static_cast<std::uint8_t>(byte));
}
