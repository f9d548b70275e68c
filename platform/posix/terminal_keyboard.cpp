#include "platform/posix/terminal_keyboard.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace {

constexpr std::uint8_t LineFeed = 10;
constexpr std::uint8_t CarriageReturn = 13;

long long MonotonicMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

TerminalKeyboard::TerminalKeyboard(int descriptor, KeyboardEvents* events)
    : Descriptor(descriptor), Events(events), Lost(descriptor < 0) {}

void TerminalKeyboard::Push(Key key) {
  // A full queue drops the key, as a full keyboard buffer does; only break
  // keys can meet it, since typed bytes wait undecoded until there is room.
  if (Count == QueueCapacity) return;
  Queue[(Head + Count) % QueueCapacity] = key;
  ++Count;
}

void TerminalKeyboard::PushAll(const Key* keys, int count) {
  for (int i = 0; i < count; ++i) Push(keys[i]);
}

Key TerminalKeyboard::Pop() {
  const Key key = Queue[Head];
  Head = (Head + 1) % QueueCapacity;
  --Count;
  return key;
}

void TerminalKeyboard::DecodeBuffered() {
  Key keys[KeyDecoder::MaxKeysPerCall];
  while (ByteNext < ByteCount && HasRoom()) PushAll(keys, Decoder.Feed(Bytes[ByteNext++], keys));
  // A break comes after the bytes that were read with it or before it.
  if (ByteNext == ByteCount) {
    for (; PendingBreaks > 0; --PendingBreaks) Push(Key::BreakKey());
    if (std::exchange(PendingResume, false)) Push(Key::ResumedKey());
  }
  ReportAnswers();
}

// Every byte read so far through the decoder; the keys are queued while
// there is room, or dropped.
void TerminalKeyboard::FeedDecoder(bool keepKeys) {
  Key keys[KeyDecoder::MaxKeysPerCall];
  while (ByteNext < ByteCount) {
    const int count = Decoder.Feed(Bytes[ByteNext++], keys);
    if (keepKeys && HasRoom()) PushAll(keys, count);
  }
}

void TerminalKeyboard::ReportAnswers() {
  const TerminalAnswers& now = Decoder.Answers();
  if (Events == nullptr ||
      (now.CursorStyle == Reported.CursorStyle && now.DeviceAttributes == Reported.DeviceAttributes))
    return;
  Reported = now;
  Events->Answered(now);
}

void TerminalKeyboard::AddKeyStrings(const KeyString* strings, int count) {
  for (int i = 0; i < count; ++i) Decoder.AddKeyString(strings[i]);
}

void TerminalKeyboard::AwaitAnswers(int milliseconds) {
  const long long deadline = MonotonicMilliseconds() + milliseconds;
  for (;;) {
    FeedDecoder(true);
    ReportAnswers();
    const long long left = deadline - MonotonicMilliseconds();
    if (Lost || Decoder.Answers().DeviceAttributes || left <= 0) return;
    Wait(static_cast<int>(left));
  }
}

// A sequence still open when no byte has come for the Esc timeout is settled
// (a lone Esc becomes the Esc key).
void TerminalKeyboard::SettleEscape() {
  if (!Decoder.Pending() || ByteNext < ByteCount || !HasRoom()) return;
  if (MonotonicMilliseconds() - LastByteTime < KeyDecoder::EscTimeoutMilliseconds) return;
  Key keys[KeyDecoder::MaxKeysPerCall];
  PushAll(keys, Decoder.Timeout(keys));
}

void TerminalKeyboard::BecomeLost() {
  if (Decoder.Pending()) {
    Key keys[KeyDecoder::MaxKeysPerCall];
    PushAll(keys, Decoder.Timeout(keys));
  }
  Lost = true;
}

bool TerminalKeyboard::Wait(int timeout) {
  pollfd fds[2] = {};
  const bool wantBytes = !Lost && ByteNext == ByteCount;
  fds[0] = {wantBytes ? Descriptor : -1, POLLIN, 0};
  fds[1] = {Events ? Events->WakeDescriptor() : -1, POLLIN, 0};
  if (!wantBytes && fds[1].fd < 0) return false;
  if (poll(fds, 2, timeout) <= 0) return false;  // a timeout, or EINTR: the caller looks again

  bool arrived = false;
  // The terminal first: bytes typed before a break signal come before its key.
  if (fds[0].revents & POLLIN) {
    const ssize_t got = read(Descriptor, Bytes, sizeof Bytes);
    if (got > 0) {
      ByteNext = 0;
      ByteCount = static_cast<int>(got);
      LastByteTime = MonotonicMilliseconds();
      for (int i = 0; i < ByteCount && TypedAhead > 0; ++i, --TypedAhead) {
        if (Bytes[i] == LineFeed) Bytes[i] = CarriageReturn;
      }
      arrived = true;
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
      BecomeLost();
      arrived = true;
    }
  } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
    BecomeLost();
    arrived = true;
  }
  if (fds[1].revents & POLLIN) {
    const Serviced serviced = Events->Service();
    PendingBreaks += serviced.Breaks;
    PendingResume = PendingResume || serviced.Resumed;
    arrived = arrived || serviced.Breaks > 0 || serviced.Resumed;
  }
  return arrived;
}

bool TerminalKeyboard::KeyWaiting() {
  Wait(0);
  DecodeBuffered();
  SettleEscape();
  return Count > 0 || Lost;
}

Key TerminalKeyboard::TakeKey() {
  for (;;) {
    DecodeBuffered();
    SettleEscape();
    if (Count > 0) return Pop();
    if (Lost) return Key::LostKey();
    int timeout = -1;
    if (Decoder.Pending()) {
      const long long waited = MonotonicMilliseconds() - LastByteTime;
      timeout = waited >= KeyDecoder::EscTimeoutMilliseconds
                    ? 0
                    : static_cast<int>(KeyDecoder::EscTimeoutMilliseconds - waited);
    }
    Wait(timeout);
  }
}

void TerminalKeyboard::DiscardKeys() {
  // Keys typed ahead include those still in the terminal's buffer: read them
  // too, through the decoder so that no sequence is torn.
  for (int round = 0; round < 64; ++round) {
    FeedDecoder(false);
    Count = 0;
    PendingBreaks = 0;
    PendingResume = false;
    if (!Wait(0)) break;
  }
  FeedDecoder(false);
  Head = 0;
  Count = 0;
  PendingBreaks = 0;
  PendingResume = false;
  ReportAnswers();
}
