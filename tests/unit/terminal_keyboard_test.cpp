// The terminal keyboard over a pipe standing in for the terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "platform/pc_keys.h"
#include "platform/posix/terminal_keyboard.h"

namespace {

// Owns both ends of the pipe, so it can't be copied: a second destructor would close the same
// descriptor numbers again.
struct Pipe {
  Pipe() { EXPECT_EQ(pipe(Ends), 0); }
  ~Pipe() {
    CloseWriter();
    close(Ends[0]);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  void Write(std::string_view bytes) const {
    ASSERT_EQ(write(Ends[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
  // Leaves -1 behind, so the destructor's own call closes nothing a second time. With the only
  // writer gone, the reader gets what is still buffered and then end of file.
  void CloseWriter() {
    if (Ends[1] >= 0) close(Ends[1]);
    Ends[1] = -1;
  }
  int Reader() const { return Ends[0]; }
  int Ends[2] = {-1, -1};
};

// Stands in for the signal handling: its descriptor is readable when the test
// "sends" interrupts, and Service reports them as break keys.
class FakeSignals final : public KeyboardEvents {
 public:
  // The byte only makes the descriptor readable; how many breaks are due is kept in the counter.
  void Interrupt() {
    ++Interrupts;
    Wake.Write("x");
  }
  int WakeDescriptor() const override { return Wake.Reader(); }
  // Empties the pipe so that the descriptor stops being readable, and zeroes the count so that an
  // interrupt is reported once. The read blocks on an empty pipe, so this must be called only
  // after a wake.
  Serviced Service() override {
    char drained[16];
    [[maybe_unused]] const ssize_t got = read(Wake.Reader(), drained, sizeof drained);
    const int breaks = Interrupts;
    Interrupts = 0;
    return {breaks, false};
  }

 private:
  Pipe Wake;
  int Interrupts = 0;
};

constexpr Key Up = Key::ExtendedKey(PcKey::Up);

TEST(TerminalKeyboard, SequenceSplitAcrossReadsIsOneKey) {
  Pipe terminal;
  TerminalKeyboard keys(terminal.Reader(), nullptr);
  // The first two bytes of the Up sequence, ESC [ A; they make no key until the A arrives.
  terminal.Write("\x1b[");
  EXPECT_FALSE(keys.KeyWaiting());  // read, but still open
  terminal.Write("A");
  EXPECT_EQ(keys.TakeKey(), Up);
}

TEST(TerminalKeyboard, LoneEscapeBecomesTheEscKeyAfterTheTimeout) {
  Pipe terminal;
  TerminalKeyboard keys(terminal.Reader(), nullptr);
  terminal.Write("\x1b");
  EXPECT_EQ(keys.TakeKey(), Key::Character(27));  // TakeKey waits out the timeout itself
  terminal.Write("\x1b");
  EXPECT_FALSE(keys.KeyWaiting());
  // usleep counts microseconds, hence the factor of 1000; the extra 20 ms puts the wait clearly
  // past the timeout.
  usleep((KeyDecoder::EscTimeoutMilliseconds + 20) * 1000);
  EXPECT_TRUE(keys.KeyWaiting()) << "KeyWaiting settles an Esc whose time is up";
}

TEST(TerminalKeyboard, EndOfTerminalGivesTheKeysReadThenLostForEver) {
  Pipe terminal;
  TerminalKeyboard keys(terminal.Reader(), nullptr);
  terminal.Write("ab\x1b");
  terminal.CloseWriter();
  EXPECT_EQ(keys.TakeKey(), Key::Character('a'));
  EXPECT_EQ(keys.TakeKey(), Key::Character('b'));
  EXPECT_EQ(keys.TakeKey(), Key::Character(27)) << "an open Esc is settled, not lost";
  EXPECT_EQ(keys.TakeKey(), Key::LostKey());
  EXPECT_EQ(keys.TakeKey(), Key::LostKey());
  EXPECT_TRUE(keys.KeyWaiting()) << "a poller must go on to take the Lost key";
}

TEST(TerminalKeyboard, NoTerminalIsLostFromTheStart) {
  TerminalKeyboard keys(-1, nullptr);
  EXPECT_TRUE(keys.KeyWaiting());
  EXPECT_EQ(keys.TakeKey(), Key::LostKey());
}

TEST(TerminalKeyboard, KeyWaitingDoesNotBlock) {
  Pipe terminal;
  TerminalKeyboard keys(terminal.Reader(), nullptr);
  EXPECT_FALSE(keys.KeyWaiting());
  terminal.Write("z");
  EXPECT_TRUE(keys.KeyWaiting());
  EXPECT_EQ(keys.TakeKey(), Key::Character('z'));
}

TEST(TerminalKeyboard, InterruptQueuesABreakAfterTheKeysTypedBeforeIt) {
  Pipe terminal;
  FakeSignals signals;
  TerminalKeyboard keys(terminal.Reader(), &signals);
  terminal.Write("12");
  // Both descriptors are readable before the first TakeKey, so the order of the results comes from
  // the keyboard and not from timing.
  signals.Interrupt();
  EXPECT_EQ(keys.TakeKey(), Key::Character('1'));
  EXPECT_EQ(keys.TakeKey(), Key::Character('2'));
  EXPECT_EQ(keys.TakeKey(), Key::BreakKey());
  signals.Interrupt();
  EXPECT_EQ(keys.TakeKey(), Key::BreakKey()) << "a break also wakes a wait with nothing typed";
}

TEST(TerminalKeyboard, DiscardDropsQueuedAndUnreadKeys) {
  Pipe terminal;
  TerminalKeyboard keys(terminal.Reader(), nullptr);
  terminal.Write("abc");
  // Polling first takes "abc" out of the pipe, so the discard meets keys already read as well as
  // bytes still unread.
  ASSERT_TRUE(keys.KeyWaiting());
  terminal.Write("def\x1b[A");
  keys.DiscardKeys();
  EXPECT_FALSE(keys.KeyWaiting());
  terminal.Write("g");
  EXPECT_EQ(keys.TakeKey(), Key::Character('g'));
}

TEST(TerminalKeyboard, PasteLongerThanTheQueueLosesNothing) {
  Pipe terminal;
  TerminalKeyboard keys(terminal.Reader(), nullptr);
  std::string pasted;
  // Five queues' worth of cycling letters, so a dropped or swapped key shows up as a mismatch. It
  // is all written before any key is taken, so it must fit the pipe's buffer or the write would
  // block for ever.
  for (int i = 0; i < 5 * TerminalKeyboard::QueueCapacity; ++i) pasted += static_cast<char>('a' + i % 26);
  terminal.Write(pasted);
  for (char c : pasted) ASSERT_EQ(keys.TakeKey(), Key::Character(static_cast<std::uint8_t>(c)));
}

}  // namespace
