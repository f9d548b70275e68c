// What the program needs from the machine: a text display of character
// cells, a keyboard, the standard byte streams and the process.  The console
// layer reaches the machine only through these interfaces.  Each system's
// backend implements them in a folder of its own (platform/posix/ for Linux
// and the other POSIX systems) and defines OpenPlatform; the in-memory
// machine of the tests is tests/support/memory_platform.h.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

// ---------------------------------------------------------------------------
// Text display: W x H cells of 8-bit character codes, all in the normal
// attribute (light grey on black).  Rows and columns are 1-based.  Codes are
// glyphs: a display never interprets a cell's code as a control code.

enum class CursorShape { Underline, HalfBlock };

class TextDisplay {
 public:
  virtual ~TextDisplay() = default;

  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // Where the display's cursor stood when the program started.
  virtual int StartRow() const = 0;
  virtual int StartColumn() const = 0;

  // Puts `count` codes into consecutive cells of one row, from `column` on;
  // the caller keeps column + count - 1 <= Width().
  virtual void PutCells(int row, int column, const std::uint8_t* codes, int count) = 0;
  // Rows top+1..bottom move up by one; row bottom becomes blank.
  virtual void ScrollUp(int top, int bottom) = 0;
  // Rows top..bottom become blank.
  virtual void ClearRows(int top, int bottom) = 0;

  virtual void PlaceCursor(int row, int column) = 0;
  virtual void ShowCursor(CursorShape shape) = 0;
  virtual void HideCursor() = 0;
  // The cursor visible again in the shape it had at start.
  virtual void RestoreCursor() = 0;
  virtual void Bell() = 0;

  // Ends one update: whatever changed since the last Flush is drawn, or
  // held for the screen until Release.
  virtual void Flush() = 0;
  // The program is about to wait for a key, or to end: every update held
  // goes out now (a terminal gets them in one write).
  virtual void Release() {}
};

// ---------------------------------------------------------------------------
// Keyboard.

enum class KeyKind : std::uint8_t {
  Character,  // Code 1..255
  Extended,   // a key without a character code: ExtendedCode is the PC keyboard's code
  Break,      // Ctrl-Break (an interrupt signal on a terminal)
  Lost,       // the keyboard has gone away (terminal hangup or read error)
  // No key: the program was stopped and has been continued, and a terminal
  // that the display does not redraw (a dumb terminal) may show something
  // else now.  It comes after the keys typed before the stop.
  Resumed,
};

struct Key {
  KeyKind Kind = KeyKind::Character;
  std::uint8_t Code = 0;
  // An Alt key that came as Esc and one character, as terminals send Alt and
  // as terminal multiplexers pass Esc with the key typed right after it: that
  // character (the Esc key's and the character's own codes), 0 otherwise.
  std::uint8_t AfterEsc = 0;

  static constexpr Key Character(std::uint8_t code) { return {KeyKind::Character, code}; }
  static constexpr Key ExtendedKey(std::uint8_t code) { return {KeyKind::Extended, code}; }
  static constexpr Key EscapedKey(std::uint8_t code, std::uint8_t character) {
    return {KeyKind::Extended, code, character};
  }
  static constexpr Key BreakKey() { return {KeyKind::Break, 0}; }
  static constexpr Key LostKey() { return {KeyKind::Lost, 0}; }
  static constexpr Key ResumedKey() { return {KeyKind::Resumed, 0}; }
  friend constexpr bool operator==(Key, Key) = default;
};

// The key queue: keys typed and not yet taken, oldest first.
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // True when a key waits; never blocks.
  virtual bool KeyWaiting() = 0;
  // Takes the oldest key, waiting (in the kernel, without using the CPU) until
  // there is one.
  virtual Key TakeKey() = 0;
  // Drops every waiting key.
  virtual void DiscardKeys() = 0;
};

// ---------------------------------------------------------------------------
// Standard streams, used when they are not the console.  Output may be held
// by the stream until Flush; the console flushes before it waits for input
// and at the end, and the platform sends what is held on every way out.

inline constexpr int EndOfStream = -1;
// An interrupt signal (Ctrl-Break) came while the stream was waited on.
inline constexpr int StreamInterrupted = -2;

// The bytes a stream has read and not yet handed on are in a block of its
// own, from Unread to UnreadEnd; the next byte is then taken in line, and
// only an empty block calls on the stream.
class ByteInput {
 public:
  virtual ~ByteInput() = default;
  // The next byte (0..255), EndOfStream, or StreamInterrupted.  Blocks until
  // one is there.
  int ReadByte() { return Unread != UnreadEnd ? *Unread++ : ReadAfterBlock(); }
  // True when ReadByte would not wait (a byte or the end is there); never
  // blocks.
  bool ByteWaiting() { return Unread != UnreadEnd || WaitingAfterBlock(); }

 protected:
  // ReadByte and ByteWaiting once the block is taken; a stream that reads a
  // new block points Unread and UnreadEnd at it.
  virtual int ReadAfterBlock() = 0;
  virtual bool WaitingAfterBlock() = 0;

  const std::uint8_t* Unread = nullptr;
  const std::uint8_t* UnreadEnd = nullptr;
};

namespace byte_copy {

// `count` bytes to `to`, for a count of at most ShortLimit, without a call of
// the C library's memcpy, which costs more than such a copy: the console's
// pieces are mostly that short (a line end, a number, a line of a menu).
// Two copies of fixed size that overlap where the count is less than their
// sum.
inline constexpr std::size_t ShortLimit = 64;

template <std::size_t Size>
[[gnu::always_inline]] inline void CopyEnds(std::uint8_t* to, const std::uint8_t* from, std::size_t count) {
  std::memcpy(to, from, Size);
  std::memcpy(to + count - Size, from + count - Size, Size);
}

[[gnu::always_inline]] inline void CopyShort(std::uint8_t* to, const std::uint8_t* from, std::size_t count) {
  if (count > 32) {
    CopyEnds<32>(to, from, count);
  } else if (count > 16) {
    CopyEnds<16>(to, from, count);
  } else if (count >= 8) {
    CopyEnds<8>(to, from, count);
  } else if (count >= 4) {
    CopyEnds<4>(to, from, count);
  } else if (count >= 2) {
    CopyEnds<2>(to, from, count);
  } else if (count == 1) {
    *to = *from;
  }
}

}  // namespace byte_copy

// A stream that holds its output does so in an area of its own; a short
// piece that fits what is left of the area is copied there in line, the
// common write, and only the rest calls on the stream.  A stream without an
// area (a capacity of 0) is called for every piece.
class ByteOutput {
 public:
  virtual ~ByteOutput() = default;
  // Writes all the bytes, or holds them until Flush; fails silently (a full
  // disk, a closed pipe).
  void WriteBytes(const std::uint8_t* bytes, std::size_t count) {
    if (const std::size_t end = HeldEnd.load(std::memory_order_relaxed);
        count <= byte_copy::ShortLimit && count <= HeldCapacity - end) [[likely]] {
      byte_copy::CopyShort(HeldArea + end, bytes, count);
      HeldEnd.store(end + count, std::memory_order_release);
      return;
    }
    WriteBeyondArea(bytes, count);
  }
  // Sends whatever is held.
  virtual void Flush() = 0;

 protected:
  ByteOutput() = default;
  ByteOutput(std::uint8_t* area, std::size_t capacity) : HeldArea(area), HeldCapacity(capacity) {}
  // A write that WriteBytes does not copy in line: a long piece, or one
  // without room left in the area.
  virtual void WriteBeyondArea(const std::uint8_t* bytes, std::size_t count) = 0;
  // The bytes into the area piece by piece, the area flushed (and so
  // emptied) each time it is full: what WriteBeyondArea does for a stream
  // that sends nothing until then.
  void FillAreaFlushingWhenFull(const std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
      if (HeldEnd.load(std::memory_order_relaxed) == HeldCapacity) Flush();
      const std::size_t end = HeldEnd.load(std::memory_order_relaxed);
      const std::size_t piece = count < HeldCapacity - end ? count : HeldCapacity - end;
      std::memcpy(HeldArea + end, bytes, piece);
      HeldEnd.store(end + piece, std::memory_order_release);
      bytes += piece;
      count -= piece;
    }
  }

  std::uint8_t* const HeldArea = nullptr;
  const std::size_t HeldCapacity = 0;
  // The bytes held are HeldArea[0, HeldEnd) less those a stream has already
  // sent.  Only the program's thread changes the count, so it reads its own
  // value relaxed; the store releases, so that whoever sends the held bytes
  // in an emergency, and finds the new count, finds the bytes it covers.
  std::atomic<std::size_t> HeldEnd{0};
};

// ---------------------------------------------------------------------------
// The process.

class Process {
 public:
  virtual ~Process() = default;
  // An environment variable's value, or nullptr.
  virtual const char* Environment(const char* name) = 0;
  // A fixed pause, used before the exit pause's key wait.
  virtual void Pause(int milliseconds) = 0;
  // Puts the terminal back as it was found and ends the process.
  [[noreturn]] virtual void End(int status) = 0;
};

// Everything together, as the program sees it at start.
struct Platform {
  TextDisplay* Display;
  Keyboard* Keys;
  ByteInput* StandardInput;
  ByteOutput* StandardOutput;
  Process* ThisProcess;
  bool InputIsConsole;   // standard input is the keyboard
  bool OutputIsConsole;  // standard output is the display
  // Standard output is a terminal that cannot place its cursor (TERM=dumb,
  // or cursor addressing in no form the display knows): it takes text only,
  // every code as its glyph in UTF-8, and of the control bytes only carriage
  // return, line feed, backspace and the bell.  OutputIsConsole is false.
  bool OutputIsDumbTerminal = false;
};

// The machine of this process, opened on the first call (later calls return
// the same): defined by the system's backend.  The display, the keyboard and
// the streams follow from what the standard streams are; the terminal is put
// back as it was found on every way out.
Platform OpenPlatform();
