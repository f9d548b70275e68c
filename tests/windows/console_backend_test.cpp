// The Windows console backend's own logic, where no console is needed: the
// key event records as PC keys, the control events as keys and as the
// break of redirected input (Ctrl-Break, which Wine cannot produce, only
// here), and redirected input over a pipe.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>
#include <thread>

#include "platform/pc_keys.h"
#include "platform/windows/console_events.h"
#include "platform/windows/console_keyboard.h"
#include "platform/windows/console_streams.h"

namespace {

// These are values of dwControlKeyState, the bit set in which a key event carries its modifiers
// and locks, so a case joins them with |, as in Ctrl | Shift for Ctrl-2.
constexpr DWORD NoKeys = 0;
constexpr DWORD Shift = SHIFT_PRESSED;
constexpr DWORD Ctrl = LEFT_CTRL_PRESSED;
// CtrlT uses the right Ctrl and the other Ctrl cases the left, so the table requires that both
// bits count as Ctrl.
constexpr DWORD RightCtrl = RIGHT_CTRL_PRESSED;
constexpr DWORD Alt = LEFT_ALT_PRESSED;
// Windows reports AltGr as the right Alt together with the left Ctrl. The pair must not be taken
// for Alt or for Ctrl: scan code 0x10 with Alt gives AltQ, but with this state and the character
// '@' it gives '@'.
constexpr DWORD AltGr = RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED;
// Windows sets this bit for the arrow and editing keys outside the keypad and for the keypad's
// Enter. The table wants the same key with and without it: both Enter records give 13, and Home is
// Home either way.
constexpr DWORD Enhanced = ENHANCED_KEY;
constexpr DWORD NumLock = NUMLOCK_ON;

// Builds the event from zeroed memory, so that a field not set here is 0, with a repeat count of
// 1. It stands for a press unless `down` is false, which the release cases pass.
KEY_EVENT_RECORD Record(WORD virtualKey, WORD scan, wchar_t character, DWORD state, bool down = true) {
  KEY_EVENT_RECORD record{};
  record.bKeyDown = down ? TRUE : FALSE;
  record.wRepeatCount = 1;
  record.wVirtualKeyCode = virtualKey;
  record.wVirtualScanCode = scan;
  record.uChar.UnicodeChar = character;
  record.dwControlKeyState = state;
  return record;
}

// One row of the table below. Expected is compared only when GivesKey is true; the rows that give
// no key leave it as {}.
struct RecordCase {
  const char* Name;
  KEY_EVENT_RECORD Event;
  bool GivesKey;
  Key Expected;
};

// GoogleTest finds this by the argument's type when it prints a parameter, so a failure names the
// case instead of dumping the bytes of the structure.
void PrintTo(const RecordCase& c, std::ostream* out) { *out << c.Name; }

// These two shorten the table. The kind matters as well as the code, since the test compares both:
// a character and an extended key with equal codes are different keys.
Key Character(std::uint8_t code) { return Key::Character(code); }
Key Extended(std::uint8_t code) { return Key::ExtendedKey(code); }

// The records as a Windows console gives them, and as Wine's console on a
// terminal does (no ENHANCED_KEY, Esc without its character).
const RecordCase RecordCases[] = {
    {"Letter", Record('A', 0x1E, L'a', NoKeys), true, Character('a')},
    {"ShiftedLetter", Record('A', 0x1E, L'A', Shift), true, Character('A')},
    {"AccentedLetterInThePcSet", Record(0, 0, L'\u00E9', NoKeys), true, Character(130)},
    {"CharacterOutsideThePcSet", Record(0, 0, L'\u20AC', NoKeys), false, {}},
    {"Enter", Record(VK_RETURN, 0x1C, L'\r', NoKeys), true, Character(13)},
    {"KeypadEnter", Record(VK_RETURN, 0x1C, L'\r', Enhanced), true, Character(13)},
    {"Backspace", Record(VK_BACK, 0x0E, L'\b', NoKeys), true, Character(8)},
    {"CtrlBackspace", Record(VK_BACK, 0x0E, 0x7F, Ctrl), true, Character(127)},
    {"Tab", Record(VK_TAB, 0x0F, L'\t', NoKeys), true, Character(9)},
    {"ShiftTab", Record(VK_TAB, 0x0F, L'\t', Shift), true, Extended(PcKey::ShiftTab)},
    {"Esc", Record(VK_ESCAPE, 0x01, 27, NoKeys), true, Character(27)},
    {"EscWithoutItsCharacter", Record(VK_ESCAPE, 0x01, 0, NoKeys), true, Character(27)},
    {"CtrlC", Record('C', 0x2E, 3, Ctrl), true, Character(3)},
    {"CtrlT", Record('T', 0x14, 20, RightCtrl), true, Character(20)},
    {"Ctrl2", Record('2', 0x03, 0, Ctrl | Shift), true, Extended(PcKey::Ctrl2)},
    {"CtrlCaret", Record('6', 0x07, 0x1E, Ctrl | Shift), true, Character(30)},
    {"F1", Record(VK_F1, 0x3B, 0, NoKeys), true, Extended(PcKey::F1)},
    {"ShiftF1", Record(VK_F1, 0x3B, 0, Shift), true, Extended(PcKey::ShiftF1)},
    {"CtrlF1", Record(VK_F1, 0x3B, 0, Ctrl), true, Extended(PcKey::CtrlF1)},
    {"AltF1", Record(VK_F1, 0x3B, 0, Alt), true, Extended(PcKey::AltF1)},
    {"F10", Record(VK_F10, 0x44, 0, NoKeys), true, Extended(PcKey::F10)},
    {"F11", Record(VK_F11, 0x57, 0, NoKeys), true, Extended(PcKey::F11)},
    {"F12", Record(VK_F12, 0x58, 0, NoKeys), true, Extended(PcKey::F12)},
    {"ShiftF12", Record(VK_F12, 0x58, 0, Shift), true, Extended(PcKey::ShiftF12)},
    {"CtrlF11", Record(VK_F11, 0x57, 0, Ctrl), true, Extended(PcKey::CtrlF11)},
    {"AltF12", Record(VK_F12, 0x58, 0, Alt), true, Extended(PcKey::AltF12)},
    {"Home", Record(VK_HOME, 0x47, 0, Enhanced), true, Extended(PcKey::Home)},
    {"HomeWithoutTheEnhancedFlag", Record(VK_HOME, 0x47, 0, NoKeys), true, Extended(PcKey::Home)},
    {"Up", Record(VK_UP, 0x48, 0, Enhanced), true, Extended(PcKey::Up)},
    {"ShiftUpStaysUp", Record(VK_UP, 0x48, 0, Shift | Enhanced), true, Extended(PcKey::Up)},
    {"PgUp", Record(VK_PRIOR, 0x49, 0, Enhanced), true, Extended(PcKey::PageUp)},
    {"Left", Record(VK_LEFT, 0x4B, 0, Enhanced), true, Extended(PcKey::Left)},
    {"Right", Record(VK_RIGHT, 0x4D, 0, Enhanced), true, Extended(PcKey::Right)},
    {"End", Record(VK_END, 0x4F, 0, Enhanced), true, Extended(PcKey::End)},
    {"Down", Record(VK_DOWN, 0x50, 0, Enhanced), true, Extended(PcKey::Down)},
    {"PgDn", Record(VK_NEXT, 0x51, 0, Enhanced), true, Extended(PcKey::PageDown)},
    {"Ins", Record(VK_INSERT, 0x52, 0, Enhanced), true, Extended(PcKey::Insert)},
    {"Del", Record(VK_DELETE, 0x53, 0, Enhanced), true, Extended(PcKey::Delete)},
    {"CtrlLeft", Record(VK_LEFT, 0x4B, 0, Ctrl | Enhanced), true, Extended(PcKey::CtrlLeft)},
    {"CtrlRight", Record(VK_RIGHT, 0x4D, 0, Ctrl | Enhanced), true, Extended(PcKey::CtrlRight)},
    {"CtrlEnd", Record(VK_END, 0x4F, 0, Ctrl | Enhanced), true, Extended(PcKey::CtrlEnd)},
    {"CtrlHome", Record(VK_HOME, 0x47, 0, Ctrl | Enhanced), true, Extended(PcKey::CtrlHome)},
    {"CtrlPgUp", Record(VK_PRIOR, 0x49, 0, Ctrl | Enhanced), true, Extended(PcKey::CtrlPageUp)},
    {"CtrlPgDn", Record(VK_NEXT, 0x51, 0, Ctrl | Enhanced), true, Extended(PcKey::CtrlPageDown)},
    {"CtrlPrtSc", Record(VK_SNAPSHOT, 0x37, 0, Ctrl | Enhanced), true, Extended(PcKey::CtrlPrintScreen)},
    {"AltUp", Record(VK_UP, 0x48, 0, Alt | Enhanced), true, Extended(PcKey::AltUp)},
    {"KeypadDigitWithNumLock", Record(VK_NUMPAD7, 0x47, L'7', NumLock), true, Character('7')},
    {"KeypadHomeWithoutNumLock", Record(VK_HOME, 0x47, 0, NoKeys), true, Extended(PcKey::Home)},
    {"KeypadPointWithNumLock", Record(VK_DECIMAL, 0x53, L'.', NumLock), true, Character('.')},
    {"KeypadCenter", Record(VK_CLEAR, 0x4C, 0, NoKeys), true, Extended(PcKey::KeypadCenter)},
    {"KeypadStar", Record(VK_MULTIPLY, 0x37, L'*', NumLock), true, Character('*')},
    {"AltA", Record('A', 0x1E, L'a', Alt), true, Extended(PcKey::AltA)},
    {"AltShiftA", Record('A', 0x1E, L'A', Alt | Shift), true, Extended(PcKey::AltA)},
    {"AltQ", Record('Q', 0x10, L'q', Alt), true, Extended(PcKey::AltQ)},
    {"AltP", Record('P', 0x19, L'p', Alt), true, Extended(PcKey::AltP)},
    {"AltL", Record('L', 0x26, L'l', Alt), true, Extended(PcKey::AltL)},
    {"AltZ", Record('Z', 0x2C, L'z', Alt), true, Extended(PcKey::AltZ)},
    {"AltM", Record('M', 0x32, L'm', Alt), true, Extended(PcKey::AltM)},
    {"AltLetterOfAnotherLayout", Record('Q', 0x1E, L'q', Alt), true, Extended(PcKey::AltQ)},
    {"Alt1", Record('1', 0x02, L'1', Alt), true, Extended(PcKey::Alt1)},
    {"Alt0", Record('0', 0x0B, L'0', Alt), true, Extended(PcKey::Alt0)},
    {"AltMinus", Record(VK_OEM_MINUS, 0x0C, L'-', Alt), true, Extended(PcKey::AltMinus)},
    {"AltEquals", Record(VK_OEM_PLUS, 0x0D, L'=', Alt), true, Extended(PcKey::AltEquals)},
    {"AltLeftBracket", Record(VK_OEM_4, 0x1A, L'[', Alt), true, Extended(PcKey::AltLeftBracket)},
    {"AltBackspace", Record(VK_BACK, 0x0E, L'\b', Alt), true, Extended(PcKey::AltBackspace)},
    {"AltEnter", Record(VK_RETURN, 0x1C, L'\r', Alt), true, Extended(PcKey::AltEnter)},
    {"AltGrCharacter", Record('Q', 0x10, L'@', AltGr), true, Character('@')},
    {"AltWithAKeypadDigitComposes", Record(VK_NUMPAD6, 0x4D, 0, Alt | NumLock), false, {}},
    {"AltReleasedAfterComposing", Record(VK_MENU, 0x38, L'\u00E9', NoKeys, false), true, Character(130)},
    {"AltReleasedAlone", Record(VK_MENU, 0x38, 0, NoKeys, false), false, {}},
    {"Release", Record('A', 0x1E, L'a', NoKeys, false), false, {}},
    {"ShiftAlone", Record(VK_SHIFT, 0x2A, 0, Shift), false, {}},
    {"CtrlAlone", Record(VK_CONTROL, 0x1D, 0, Ctrl), false, {}},
    {"AltAlone", Record(VK_MENU, 0x38, 0, Alt), false, {}},
    {"CapsLock", Record(VK_CAPITAL, 0x3A, 0, NoKeys), false, {}},
    {"CtrlBreakComesAsAnEvent", Record(VK_CANCEL, 0x46, 3, Ctrl | Enhanced), false, {}},
    {"UnknownKeyOfATerminal", Record(0, 0, 0, NoKeys), false, {}},
    {"CtrlWithADigitWithoutACode", Record('5', 0x06, 0, Ctrl), false, {}},
};

class KeyRecords : public testing::TestWithParam<RecordCase> {};

TEST_P(KeyRecords, GiveThePcKey) {
  Key key;
  // The return value says whether the record gives a key at all. It is checked first, and `key` is
  // looked at only when a key was given, so a false result puts no demand on what `key` then
  // holds.
  const bool gives = KeyOfRecord(GetParam().Event, key);
  ASSERT_EQ(gives, GetParam().GivesKey);
  if (gives) {
    // The casts to int make a failure print plain numbers, where a small code could otherwise show
    // as an unprintable character.
    EXPECT_EQ(static_cast<int>(key.Kind), static_cast<int>(GetParam().Expected.Kind));
    EXPECT_EQ(static_cast<int>(key.Code), static_cast<int>(GetParam().Expected.Code));
  }
}

// Each case's Name becomes the last part of its test's name, so a new row needs a name that no
// other row has, made of letters and digits only, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(Console, KeyRecords, testing::ValuesIn(RecordCases),
                         [](const testing::TestParamInfo<RecordCase>& test) { return std::string(test.param.Name); });

// The events the handler takes, and what it leaves to the next handler.
TEST(ConsoleEvents, EachEventHasItsAction) {
  EXPECT_EQ(ActionOf(CTRL_C_EVENT), ConsoleEventAction::CtrlC);
  EXPECT_EQ(ActionOf(CTRL_BREAK_EVENT), ConsoleEventAction::CtrlBreak);
  EXPECT_EQ(ActionOf(CTRL_CLOSE_EVENT), ConsoleEventAction::End);
  EXPECT_EQ(ActionOf(CTRL_LOGOFF_EVENT), ConsoleEventAction::End);
  EXPECT_EQ(ActionOf(CTRL_SHUTDOWN_EVENT), ConsoleEventAction::End);
  // 7 is one past CTRL_SHUTDOWN_EVENT, which is 6, so it stands for an event number that the
  // handler has no action for.
  EXPECT_EQ(ActionOf(7), ConsoleEventAction::NotOurs);
}

// The handler's events reach the keyboard's queue after the keys read
// before them: Ctrl-Break as the break, Ctrl-C as the key of code 3; a
// keyboard whose console is gone then gives the Lost key.
TEST(ConsoleEvents, CtrlBreakAndCtrlCBecomeKeys) {
  InstallConsoleHandlers();
  // The events are held outside any keyboard, as OnConsoleEvent takes none, and so outlast a test.
  // Taking them here and dropping the result keeps an earlier test's events out of the counts
  // below.
  TakeConsoleEvents();
  // A null handle gives a keyboard without a console, so the keys it returns can come only from
  // the events, and the Lost key shows that these are used up.
  ConsoleKeyboard keyboard(nullptr);
  EXPECT_TRUE(OnConsoleEvent(CTRL_BREAK_EVENT));
  EXPECT_TRUE(OnConsoleEvent(CTRL_C_EVENT));
  EXPECT_TRUE(OnConsoleEvent(CTRL_BREAK_EVENT));
  ASSERT_TRUE(keyboard.KeyWaiting());
  // The events were raised as break, Ctrl-C, break, but the keys come as 3, break, break. The
  // order between the two kinds is not kept, while the number of each is: two breaks raised, two
  // break keys taken.
  EXPECT_EQ(keyboard.TakeKey(), Key::Character(3));
  EXPECT_EQ(keyboard.TakeKey(), Key::BreakKey());
  EXPECT_EQ(keyboard.TakeKey(), Key::BreakKey());
  EXPECT_EQ(keyboard.TakeKey(), Key::LostKey());
}

TEST(ConsoleEvents, DiscardingTheKeysDropsTheEventsToo) {
  InstallConsoleHandlers();
  TakeConsoleEvents();
  ConsoleKeyboard keyboard(nullptr);
  OnConsoleEvent(CTRL_BREAK_EVENT);
  OnConsoleEvent(CTRL_C_EVENT);
  // Nothing has asked the keyboard for a key yet, so both events are still pending when the keys
  // are discarded. Emptying only the keyboard's own queue would let them turn up in the next
  // TakeKey, where the Lost key is expected.
  keyboard.DiscardKeys();
  EXPECT_EQ(keyboard.TakeKey(), Key::LostKey());
}

// A pipe that the program reads through the reader thread, its writer kept.
class PipeInput : public testing::Test {
 protected:
  void SetUp() override {
    InstallConsoleHandlers();
    // An event left over from another test would end the first ReadByte as an interruption, before
    // the byte that the test sent.
    TakeConsoleEvents();
    ASSERT_TRUE(CreatePipe(&Read, &Write, nullptr, 0));
  }
  // A null Write means that the test has closed the writer itself. A HandleInput local to a test
  // is destroyed before this runs, so in the tests that keep the writer open its destructor meets
  // a pipe that has not ended.
  void TearDown() override {
    if (Write != nullptr) CloseHandle(Write);
  }
  void Send(const std::string& bytes) {
    DWORD written = 0;
    // WriteFile needs the address of a count here because no OVERLAPPED is passed. A failed ASSERT
    // leaves only Send, so the calling test goes on to its own checks.
    ASSERT_TRUE(WriteFile(Write, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
  }
  HANDLE Read = nullptr, Write = nullptr;
};

TEST_F(PipeInput, GivesTheBytesThenTheEnd) {
  HandleInput input(Read);
  Send("ab");
  EXPECT_EQ(input.ReadByte(), 'a');
  EXPECT_EQ(input.ReadByte(), 'b');
  // This is the pipe's only writing handle, so closing it is what ends the stream for the reader.
  // Write is then set to null, or TearDown would close the same handle twice.
  CloseHandle(Write);
  Write = nullptr;
  EXPECT_EQ(input.ReadByte(), EndOfStream);
}

// Ctrl-Break while the program waits on a pipe that never ends: the wait
// ends as the break of redirected input, and the input goes on afterwards.
TEST_F(PipeInput, CtrlBreakEndsTheWait) {
  HandleInput input(Read);
  std::thread breaker([] { OnConsoleEvent(CTRL_BREAK_EVENT); });
  // The event may come before ReadByte starts to wait or during the wait, and both must end it.
  // The check is an EXPECT because an ASSERT would return before the join, and destroying a thread
  // not yet joined ends the whole process.
  EXPECT_EQ(input.ReadByte(), StreamInterrupted);
  breaker.join();
  Send("z");
  EXPECT_EQ(input.ReadByte(), 'z');
}

TEST_F(PipeInput, CtrlCEndsTheWaitToo) {
  HandleInput input(Read);
  std::thread breaker([] { OnConsoleEvent(CTRL_C_EVENT); });
  // Unlike the keyboard, which gives Ctrl-C as the character 3, redirected input gives it the same
  // result as Ctrl-Break, not a byte.
  EXPECT_EQ(input.ReadByte(), StreamInterrupted);
  breaker.join();
}

TEST_F(PipeInput, TellsWhetherAByteWaits) {
  HandleInput input(Read);
  EXPECT_FALSE(input.ByteWaiting());
  Send("q");
  // This is asked straight after the write, with no pause, so the answer must not hang on how far
  // the reader thread has come. Asking takes nothing: the same 'q' is still there to read.
  EXPECT_TRUE(input.ByteWaiting());
  EXPECT_EQ(input.ReadByte(), 'q');
}

// A crash (the unhandled-exception filter that the handlers installed): the
// console put back, and the crash left to go on as a crash.  The close
// then lets the system end the program, and the console is not put back a
// second time.  (One test: the restore happens once in a process.)
int Restores = 0;

TEST(ConsoleEvents, ACrashAndThenTheClosePutTheConsoleBackOnce) {
  SetEmergencyRestore([] { ++Restores; });
  InstallConsoleHandlers();
  // Setting a filter returns the one it replaces, which is how the test gets hold of the installed
  // one to call it directly. From here on the process has the default handling of crashes.
  LPTOP_LEVEL_EXCEPTION_FILTER installed = SetUnhandledExceptionFilter(nullptr);
  ASSERT_NE(installed, nullptr);
  // No fault is raised: the filter gets a made-up access violation with a zeroed context.
  // EXCEPTION_CONTINUE_SEARCH is the answer that passes the exception on to the system's usual
  // handling.
  EXCEPTION_RECORD fault{};
  fault.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
  CONTEXT context{};
  EXCEPTION_POINTERS pointers = {&fault, &context};
  EXPECT_EQ(installed(&pointers), EXCEPTION_CONTINUE_SEARCH);
  EXPECT_EQ(Restores, 1);

  // False tells Windows to try the next handler, and the default one ends the process; Ctrl-C and
  // Ctrl-Break return true instead. The count stays at 1 through both events because the crash has
  // already used the one restore.
  EXPECT_FALSE(OnConsoleEvent(CTRL_CLOSE_EVENT));
  EXPECT_FALSE(OnConsoleEvent(CTRL_SHUTDOWN_EVENT));
  EXPECT_EQ(Restores, 1);
}

}  // namespace
