// The keyboard on a terminal: bytes read from the terminal's descriptor,
// decoded into keys and kept in a fixed queue.  All waiting happens in poll(),
// never with O_NONBLOCK (the terminal is shared with the parent shell), and
// a signal can wake the wait through a second descriptor.
#pragma once

#include <cstdint>

#include "platform/key_decoder.h"
#include "platform/platform.h"
#include "platform/posix/wake_ups.h"

class TerminalKeyboard final : public Keyboard {
 public:
  static constexpr int QueueCapacity = 64;

  // Reads `descriptor` (-1: no terminal, so the keyboard is lost from the
  // start); `events` may be null.
  TerminalKeyboard(int descriptor, KeyboardEvents* events);

  // Reads whatever has arrived without waiting.  True also once the terminal
  // is lost, so that a poller goes on to take the Lost key instead of asking
  // for ever.
  bool KeyWaiting() override;
  // Waits in poll() without a timeout, or for the rest of the Esc timeout
  // while a sequence is open.  After the terminal's end of file, an error or
  // a hangup: the keys read before, then Key::LostKey() on every call.
  Key TakeKey() override;
  void DiscardKeys() override;

  // The key strings of the terminal's description, decoded before the
  // built-in sequences.
  void AddKeyStrings(const KeyString* strings, int count);
  const TerminalAnswers& Answers() const { return Decoder.Answers(); }
  void SetKeypadTransmit(bool on) { Decoder.SetKeypadTransmit(on); }
  // Reads the terminal for at most `milliseconds` until the device attributes
  // answer has come (the last of the answers to the start-up queries); keys
  // read meanwhile are queued while there is room.  For the end of the run.
  void AwaitAnswers(int milliseconds);
  // The next `count` bytes that come from the terminal were typed while it
  // had its own settings, which turned Enter into a line feed: a line feed
  // among them is Enter.
  void TypedAheadWithEnterAsLineFeed(int count) { TypedAhead = count; }

 private:
  bool HasRoom() const { return QueueCapacity - Count >= KeyDecoder::MaxKeysPerCall; }
  void Push(Key key);
  void PushAll(const Key* keys, int count);
  Key Pop();
  void DecodeBuffered();
  void SettleEscape();
  void BecomeLost();
  void FeedDecoder(bool keepKeys);
  void ReportAnswers();
  // One poll() of the terminal and the wake descriptor, at most `timeout`
  // milliseconds (-1: no limit), and a read of what arrived.  False when
  // nothing came.
  bool Wait(int timeout);

  int Descriptor;
  KeyboardEvents* Events;
  KeyDecoder Decoder;
  bool Lost = false;
  long long LastByteTime = 0;  // monotonic milliseconds

  Key Queue[QueueCapacity] = {};
  int Head = 0, Count = 0;
  // Bytes read but not yet decoded: the decoder is fed only while the queue
  // has room for what a byte can complete, so no typed key is ever dropped.
  std::uint8_t Bytes[256] = {};
  int ByteNext = 0, ByteCount = 0;
  int PendingBreaks = 0;       // breaks signalled, queued once the bytes before them are
  bool PendingResume = false;  // a continue, queued as a Resumed key once the bytes before it are
  int TypedAhead = 0;          // bytes still to come that were typed under the terminal's own settings
  TerminalAnswers Reported;    // the answers Events has been told of
};
