// Key polling and the key wait over the in-memory keyboard and streams.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/program_end.h"
#include "platform/pc_keys.h"
#include "tests/support/memory_platform.h"
#include "tests/unit/process_end.h"

namespace {

std::string TwoCodes(int code) { return std::string{'\0', static_cast<char>(code)}; }

Key Char(char c) { return Key::Character(static_cast<std::uint8_t>(c)); }
Key Ext(int code) { return Key::ExtendedKey(static_cast<std::uint8_t>(code)); }

struct PollCase {
  const char* Name;
  std::vector<Key> Pressed;
  std::vector<std::string> Polls;  // the result of each call, in order
};

class PollKeys : public testing::TestWithParam<PollCase> {};

TEST_P(PollKeys, GiveTheirTextsOnePerCall) {
  MemoryPlatform machine;
  StartConsole(machine.Get());
  for (Key key : GetParam().Pressed) machine.Keys.Press(key);
  int flushes = machine.Display.Flushes;
  int row = machine.Display.CursorRow, column = machine.Display.CursorColumn;
  for (const std::string& expected : GetParam().Polls) EXPECT_EQ(std::string(PollKey().View()), expected);
  EXPECT_EQ(machine.Display.Flushes, flushes) << "a poll shows nothing";
  EXPECT_EQ(machine.Display.CursorRow, row);
  EXPECT_EQ(machine.Display.CursorColumn, column);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PollKeys,
    testing::Values(PollCase{"LetterA", {Char('a')}, {"a", ""}}, PollCase{"ShiftA", {Char('A')}, {"A", ""}},
                    PollCase{"Enter", {Key::Character(13)}, {"\r", ""}},
                    PollCase{"CtrlCIsOrdinary", {Key::Character(3)}, {"\x03", ""}},
                    PollCase{"CtrlBackspace", {Key::Character(127)}, {"\x7f", ""}},
                    PollCase{"HighCode", {Key::Character(225)}, {"\xe1", ""}},
                    PollCase{"F1", {Ext(PcKey::F1)}, {TwoCodes(PcKey::F1), ""}},
                    PollCase{"Up", {Ext(PcKey::Up)}, {TwoCodes(PcKey::Up), ""}},
                    PollCase{"Del", {Ext(PcKey::Delete)}, {TwoCodes(PcKey::Delete), ""}},
                    PollCase{"TableEdges",
                             {Ext(PcKey::Ctrl2), Ext(PcKey::ShiftTab), Ext(PcKey::AltQ), Ext(PcKey::AltM),
                              Ext(PcKey::AltF10), Ext(PcKey::AltF12)},
                             {TwoCodes(PcKey::Ctrl2), TwoCodes(PcKey::ShiftTab), TwoCodes(PcKey::AltQ),
                              TwoCodes(PcKey::AltM), TwoCodes(PcKey::AltF10), TwoCodes(PcKey::AltF12), ""}},
                    // Esc and a character in one read stays the Alt key for a poll.
                    PollCase{"EscAndACharacterIsAlt",
                             {Key::EscapedKey(PcKey::Alt4, '4'), Key::EscapedKey(PcKey::AltQ, 'q')},
                             {TwoCodes(PcKey::Alt4), TwoCodes(PcKey::AltQ), ""}},
                    PollCase{"ThreeTypedAhead", {Char('1'), Char('2'), Char('3')}, {"1", "2", "3", ""}},
                    PollCase{"NothingWaiting", {}, {"", "", ""}},
                    PollCase{"BreakDropped", {Key::BreakKey(), Char('x')}, {"x", ""}},
                    PollCase{"BreakAloneGivesNothing", {Key::BreakKey()}, {""}},
                    // Alt-Esc, Alt-Backspace, Alt-Enter, keypad 5, Ctrl-Up, Alt-Up: the
                    // enhanced keyboard's codes outside the table.
                    PollCase{"CodesNotInTheTableDropped",
                             {Ext(PcKey::AltEsc), Ext(PcKey::AltBackspace), Ext(PcKey::AltEnter),
                              Ext(PcKey::KeypadCenter), Ext(PcKey::CtrlUp), Ext(PcKey::AltUp), Char('z')},
                             {"z", ""}}),
    [](const auto& p) { return std::string(p.param.Name); });

// The extended codes that a poll hands out, as ranges of the PC's codes.
constexpr struct {
  int First, Last;
} PolledCodes[] = {
    {3, 3},     // Ctrl-2
    {15, 25},   // Shift-Tab, Alt-Q .. Alt-P
    {30, 38},   // Alt-A .. Alt-L
    {44, 50},   // Alt-Z .. Alt-M
    {59, 68},   // F1 .. F10
    {71, 73},   // Home, Up, PgUp
    {75, 75},   // Left
    {77, 77},   // Right
    {79, 140},  // End .. Del, F1 .. F10 with Shift, Ctrl and Alt, Ctrl-PrtSc .. Ctrl-Home, Alt-1 .. Alt-=,
                // Ctrl-PgUp, F11 and F12 in every form
};

bool IsPolled(int code) {
  for (const auto& range : PolledCodes)
    if (code >= range.First && code <= range.Last) return true;
  return false;
}

// Every code of the table is handed out and ends a key wait on its own; every
// other extended code gives nothing, so the key after it is the one taken.
TEST(ExtendedCodes, ThoseOfTheTableAndNoOthersEndAPollAndAWait) {
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    const bool polled = IsPolled(code);
    MemoryPlatform machine;
    StartConsole(machine.Get());
    machine.Keys.Press(Ext(code));
    machine.Keys.Press(Char('k'));
    EXPECT_EQ(std::string(PollKey().View()), polled ? TwoCodes(code) : "k");

    machine.Keys.Queue.clear();
    machine.Keys.Press(Ext(code));
    machine.Keys.Press(Char('k'));
    WaitForKey();
    EXPECT_EQ(machine.Keys.Queue.size(), polled ? 1u : 0u);
  }
}

TEST(PollKey, ALostKeyboardEndsTheProgramNormally) {
  MemoryPlatform machine;
  StartConsole(machine.Get());
  machine.Keys.Press(Key::LostKey());
  EXPECT_EQ(StatusOfEnd([] { PollKey(); }), 0);
  EXPECT_TRUE(machine.Output.Bytes.empty());
  EXPECT_EQ(machine.ThisProcess.PausedMilliseconds, 0);
}

// Redirected input: one byte per call, never nothing, and its end is the
// normal end without a message.
TEST(PollKey, ReadsRedirectedInputByteByByte) {
  MemoryPlatform machine;
  machine.InputIsConsole = false;
  machine.OutputIsConsole = false;
  machine.Input.Bytes = std::string("a\x03\0\r", 4);
  machine.Keys.Type("k");  // the keyboard is not read
  StartConsole(machine.Get());
  EXPECT_EQ(std::string(PollKey().View()), "a");
  EXPECT_EQ(std::string(PollKey().View()), "\x03");
  EXPECT_EQ(std::string(PollKey().View()), std::string(1, '\0'));
  EXPECT_EQ(std::string(PollKey().View()), "\r");
  EXPECT_EQ(StatusOfEnd([] { PollKey(); }), 0);
  EXPECT_TRUE(machine.Output.Bytes.empty());
  EXPECT_EQ(machine.Keys.Queue.size(), 1u);
}

TEST(WaitForKey, TakesOneKeyThatAPollWouldReport) {
  MemoryPlatform machine;
  StartConsole(machine.Get());
  for (Key key : {Key::BreakKey(), Ext(PcKey::CtrlUp), Char('k'), Char('m')}) machine.Keys.Press(key);
  WaitForKey();
  ASSERT_EQ(machine.Keys.Queue.size(), 1u);
  EXPECT_EQ(std::string(PollKey().View()), "m");
}

// While nothing waits the wait sleeps in the keyboard's TakeKey; the key that
// wakes it ends the wait like a polled key would.
class ArrivingKeyboard final : public Keyboard {
 public:
  bool KeyWaiting() override { return false; }
  Key TakeKey() override {
    ++Takes;
    return Takes == 1 ? Key::BreakKey() : Key::ExtendedKey(PcKey::F1);
  }
  void DiscardKeys() override {}
  int Takes = 0;
};

TEST(WaitForKey, BlocksInTheKeyboardUntilAKeyArrives) {
  MemoryPlatform memory;
  ArrivingKeyboard keys;
  Platform platform = memory.Get();
  platform.Keys = &keys;
  StartConsole(platform);
  WaitForKey();
  EXPECT_EQ(keys.Takes, 2) << "the Break is dropped, F1 ends the wait";
}

TEST(WaitForKey, RedirectedInputGivesOneByteAndEndsAtItsEnd) {
  MemoryPlatform machine;
  machine.InputIsConsole = false;
  machine.OutputIsConsole = false;
  machine.Input.Bytes = "xy";
  StartConsole(machine.Get());
  WaitForKey();
  EXPECT_EQ(machine.Input.Next, 1u);
  WaitForKey();
  EXPECT_EQ(StatusOfEnd([] { WaitForKey(); }), 0);
}

TEST(DiscardTypedKeys, LeavesRedirectedInputAlone) {
  MemoryPlatform machine;
  machine.InputIsConsole = false;
  machine.Input.Bytes = "12\n";
  StartConsole(machine.Get());
  DiscardTypedKeys();
  EXPECT_EQ(machine.Input.Next, 0u);
}

// Redirected input that an interrupt signal (Ctrl-Break) breaks into.
class InterruptedInput final : public ByteInput {
 public:
  explicit InterruptedInput(std::vector<int> reads) : Reads(std::move(reads)) {}
  int ReadAfterBlock() override { return Next < Reads.size() ? Reads[Next++] : EndOfStream; }
  bool WaitingAfterBlock() override { return true; }

 private:
  std::vector<int> Reads;
  std::size_t Next = 0;
};

// A poll drops Ctrl-Break and reads on; the line editor breaks off the line.
TEST(RedirectedInterrupt, PollDropsItAndLineInputBreaks) {
  MemoryPlatform machine;
  machine.InputIsConsole = false;
  machine.OutputIsConsole = false;
  InterruptedInput input({StreamInterrupted, 'x', '1', '2', StreamInterrupted, '\r'});
  Platform platform = machine.Get();
  platform.StandardInput = &input;
  StartConsole(platform);
  EXPECT_EQ(std::string(PollKey().View()), "x");
  Single target = 7;
  EXPECT_THROW(InputStatement("", {target}), ProcessEnded);
  EXPECT_EQ(machine.Output.Bytes, "? 12*Break*");
  EXPECT_EQ(target, 7);
}

}  // namespace
