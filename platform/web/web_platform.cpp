// The machine of the build for WebAssembly, in two settings.
//
// In a web page (platform/web/site/page.js hands the module a terminal):
// the display is the project's terminal renderer drawing into xterm.js, the
// keys are what xterm.js sends, decoded by the project's key decoder, and
// every wait for a key or for time is an await of the page's event loop
// (Asyncify), so the page stays alive while the program waits.  Standard
// input and output are the console there.
//
// Under node (`node quorbinette.js <input >output`): standard input and
// output are the redirected streams, read and written through node's file
// descriptors 0 and 1, and there is no console; the program writes the same
// bytes as the Linux build.
//
// The JavaScript half of each import is in web_library.js.
#include <emscripten/emscripten.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/key_decoder.h"
#include "platform/null_display.h"
#include "platform/platform.h"
#include "platform/terminal_capabilities.h"
#include "platform/terminal_screen.h"

extern "C" {
// 1 when the module runs in a page with a terminal, 0 under node.
int quorb_web_in_page();
// Draws bytes (UTF-8 and escape sequences) in the page's terminal.
void quorb_web_draw(const char* bytes, std::size_t count);
// Up to `capacity` bytes of the oldest key typed in the page, or -1 for
// Ctrl-Break, 0 when nothing waits; `*keyEnded` becomes 1 when the bytes end
// that key's sequence.
int quorb_web_take_input(std::uint8_t* buffer, int capacity, int* keyEnded);
// Awaits a key typed in the page, or `milliseconds` (-1: no bound).
void quorb_web_wait_input(int milliseconds);
// Awaits `milliseconds`.
void quorb_web_sleep(int milliseconds);
// Node: up to `capacity` bytes of standard input, waiting for them; 0 at its end.
int quorb_web_read_input(std::uint8_t* buffer, int capacity);
// Node: writes the bytes to standard output; a failed write is ignored.
void quorb_web_write_output(const std::uint8_t* bytes, std::size_t count);
// The environment variable `name` into `buffer` with a terminating 0; its
// length, or -1 when it is not set or does not fit.
int quorb_web_environment(const char* name, char* buffer, int capacity);
}

namespace {

// ---------------------------------------------------------------------------
// The page.

// The renderer's frames go to xterm.js, held until the program waits for a
// key or ends (Release), so that the terminal takes each change whole.
class PageSink final : public ByteSink {
 public:
  void Send(const char* bytes, std::size_t count) override { Held.append(bytes, count); }
  void Release() override {
    if (Held.empty()) return;
    quorb_web_draw(Held.data(), Held.size());
    Held.clear();
  }

 private:
  std::string Held;
};

// What xterm.js takes of the renderer's sequences: everything an xterm
// does.  Its cursor style is known (the page sets it), so it is not asked,
// and the keys are read in the normal cursor mode, which the decoder knows.
TerminalCapabilities PageCapabilities() {
  TerminalCapabilities capabilities;
  capabilities.PlacesCursor = true;
  capabilities.CursorVisibility = capabilities.CursorStyle = capabilities.ColumnMove = capabilities.ScrollRegion = true;
  capabilities.Shapes = XtermCursorShapes;
  capabilities.TakesStyleQuery = false;
  capabilities.AskCursorStyle = false;
  return capabilities;
}

// The keys typed in the page, oldest first.  The page hands over each key
// press's bytes as one piece, so the decoder settles an Esc at the end of
// its piece at once: a lone Esc needs no timeout, and Esc typed just before
// another key stays two keys.  So an Alt key that comes as Esc and a
// character in one piece is that Alt key, never the Esc key and the
// character that a terminal's quick typing or a multiplexer would give.
class PageKeyboard final : public Keyboard {
 public:
  static constexpr int QueueCapacity = 64;

  bool KeyWaiting() override {
    TakeTyped();
    return Count > 0;
  }

  Key TakeKey() override {
    for (;;) {
      TakeTyped();
      if (Count > 0) return Pop();
      quorb_web_wait_input(-1);
    }
  }

  void DiscardKeys() override {
    do {
      Count = 0;
      TakeTyped();
    } while (Count > 0);
  }

 private:
  bool HasRoom() const { return QueueCapacity - Count >= KeyDecoder::MaxKeysPerCall; }

  void Push(Key key) {
    Queue[(Head + Count) % QueueCapacity] = key;
    ++Count;
  }

  Key Pop() {
    const Key key = Queue[Head];
    Head = (Head + 1) % QueueCapacity;
    --Count;
    return key;
  }

  // Decodes what the page holds while the queue has room for what one call
  // of the decoder can complete, so that no key is dropped: the rest waits
  // in the page.  The end of a key press's bytes settles what is open.
  void TakeTyped() {
    Key keys[KeyDecoder::MaxKeysPerCall];
    while (HasRoom()) {
      if (SettleDue) {
        SettleDue = false;
        PushAll(keys, Decoder.Timeout(keys));
        continue;
      }
      if (Next == Length && !Refill()) return;
      PushAll(keys, Decoder.Feed(Bytes[Next++], keys));
      SettleDue = Next == Length && KeyEnded && Decoder.Pending();
    }
  }

  void PushAll(Key* keys, int count) {
    for (int i = 0; i < count; ++i) {
      keys[i].AfterEsc = 0;
      Push(keys[i]);
    }
  }

  // The next bytes from the page; false when none wait.  A break is queued
  // at once, after the keys typed before it.
  bool Refill() {
    for (;;) {
      int ended = 0;
      const int taken = quorb_web_take_input(Bytes, sizeof Bytes, &ended);
      if (taken == 0) return false;
      if (taken < 0) {
        Push(Key::BreakKey());
        if (!HasRoom()) return false;
        continue;
      }
      Next = 0;
      Length = taken;
      KeyEnded = ended != 0;
      return true;
    }
  }

  KeyDecoder Decoder;
  Key Queue[QueueCapacity] = {};
  int Head = 0, Count = 0;
  std::uint8_t Bytes[256] = {};
  int Next = 0, Length = 0;
  bool KeyEnded = true;    // the bytes from Next on end a key press
  bool SettleDue = false;  // a key press's bytes have ended with a sequence open
};

// Standard output on the console is the page's terminal: the start-up echo
// is the one text that goes there without the display.
class PageOutput final : public ByteOutput {
 public:
  void Flush() override {}

 private:
  void WriteBeyondArea(const std::uint8_t* bytes, std::size_t count) override {
    quorb_web_draw(reinterpret_cast<const char*>(bytes), count);
  }
};

// Standard input on the console: the keyboard is read instead.
class NoInput final : public ByteInput {
  int ReadAfterBlock() override { return EndOfStream; }
  bool WaitingAfterBlock() override { return true; }
};

// ---------------------------------------------------------------------------
// Node.

// Standard input, read in blocks.
class NodeInput final : public ByteInput {
  int ReadAfterBlock() override { return Refill() ? *Unread++ : EndOfStream; }
  // Node cannot tell whether a read would wait: only bytes already read do
  // not.
  bool WaitingAfterBlock() override { return Ended; }

  bool Refill() {
    if (Ended) return false;
    const int read = quorb_web_read_input(Buffer, sizeof Buffer);
    Unread = Buffer;
    UnreadEnd = Buffer + (read > 0 ? read : 0);
    Ended = read <= 0;
    return !Ended;
  }

  std::uint8_t Buffer[65536] = {};
  bool Ended = false;
};

// Standard output, held until Flush or until the buffer is full.
class NodeOutput final : public ByteOutput {
 public:
  NodeOutput() : ByteOutput(Buffer, sizeof Buffer) {}
  void Flush() override {
    if (const std::size_t count = HeldEnd.load(); count > 0) quorb_web_write_output(Buffer, count);
    HeldEnd.store(0);
  }

 private:
  void WriteBeyondArea(const std::uint8_t* bytes, std::size_t count) override {
    FillAreaFlushingWhenFull(bytes, count);
  }

  std::uint8_t Buffer[65536] = {};
};

// No keyboard: under node the keys come from standard input.
class NoKeyboard final : public Keyboard {
 public:
  bool KeyWaiting() override { return true; }
  Key TakeKey() override { return Key::LostKey(); }
  void DiscardKeys() override {}
};

// ---------------------------------------------------------------------------
// The process, in either setting.

class WebProcess final : public Process {
 public:
  WebProcess(ByteOutput& output, TerminalScreen* screen) : Output(output), Screen(screen) {}

  const char* Environment(const char* name) override {
    const int length = quorb_web_environment(name, Value, sizeof Value);
    return length < 0 ? nullptr : Value;
  }

  void Pause(int milliseconds) override { quorb_web_sleep(milliseconds); }

  // What standard output holds, the screen's last frame with the cursor as
  // the page had it, then the end: node's process ends with the status; a
  // page is told that the program has ended (Module.onExit).
  [[noreturn]] void End(int status) override {
    Output.Flush();
    if (Screen != nullptr) {
      Screen->Flush();
      Screen->Leave();
      Screen->Release();
    }
    std::exit(status);
  }

 private:
  ByteOutput& Output;
  TerminalScreen* Screen;
  char Value[4096] = {};
};

}  // namespace

namespace {

Platform OpenInPage() {
  static PageSink sink;
  static TerminalScreen screen(80, 25, PageCapabilities(), sink);
  static PageKeyboard keys;
  static NoInput input;
  static PageOutput output;
  static WebProcess process(output, &screen);
  return Platform{&screen, &keys, &input, &output, &process, true, true, false};
}

Platform OpenUnderNode() {
  static NullDisplay display;
  static NoKeyboard keys;
  static NodeInput input;
  static NodeOutput output;
  static WebProcess process(output, nullptr);
  return Platform{&display, &keys, &input, &output, &process, false, false, false};
}

}  // namespace

Platform OpenPlatform() {
  static const Platform opened = quorb_web_in_page() != 0 ? OpenInPage() : OpenUnderNode();
  return opened;
}
