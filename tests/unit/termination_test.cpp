// The report of a fatal run-time error, the break, the normal end, the exit
// pause and the start-up echo, over the in-memory platform.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "console/console.h"
#include "console/input_statement.h"
#include "console/program_end.h"
#include "console/screen_output.h"
#include "numeric/code_address.h"
#include "numeric/numeric.h"
#include "numeric/run_time_error.h"
#include "runtime/runtime.h"
#include "shell/shell.h"
#include "tests/support/memory_platform.h"
#include "tests/unit/process_end.h"

namespace {

// A code address at `offset` from the start of the program's image, found
// from the offset of this very function.
const void* AtOffset(std::uintptr_t offset) {
  const auto here = reinterpret_cast<std::uintptr_t>(&AtOffset);
  return reinterpret_cast<const void*>(here - ImageOffsetOf(reinterpret_cast<const void*>(here)) + offset);
}

TEST(FaultLocation, SplitsTheOffsetIntoTwoHalves) {
  struct Case {
    std::uintptr_t Offset;
    std::uint16_t Segment, Within;
  };
  for (Case c : {Case{0, 0, 0}, Case{0x000A0ABC, 0x000A, 0x0ABC}, Case{0x12345, 0x0001, 0x2345},
                 Case{0xFFFFFFFF, 0xFFFF, 0xFFFF}}) {
    FaultLocation location = LocationOf(AtOffset(c.Offset));
    EXPECT_EQ(location.Segment, c.Segment) << std::hex << c.Offset;
    EXPECT_EQ(location.Offset, c.Within) << std::hex << c.Offset;
  }
}

struct ReportCase {
  ErrorNumber Number;
  std::string_view Message;
};

class FatalReport : public testing::TestWithParam<ReportCase> {};

// With both streams redirected the report is the whole output: a line end,
// the message, the module and the location, a line end; no pause.
TEST_P(FatalReport, IsOneLineBetweenLineEnds) {
  MemoryPlatform machine;
  machine.InputIsConsole = false;
  machine.OutputIsConsole = false;
  StartConsole(machine.Get());
  int status = StatusOfEnd([&] { RaiseRunTimeError(GetParam().Number, AtOffset(0x000A0ABC)); });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(machine.Output.Bytes,
            "\r\n" + std::string(GetParam().Message) + " in module QUORB    at address 000A:0ABC\r\n");
  EXPECT_EQ(machine.ThisProcess.PausedMilliseconds, 0);
}

INSTANTIATE_TEST_SUITE_P(Messages, FatalReport,
                         testing::Values(ReportCase{5, "Illegal function call"}, ReportCase{6, "Overflow"},
                                         ReportCase{11, "Division by zero"}, ReportCase{13, "Type mismatch"},
                                         ReportCase{62, "Input past end of file"}, ReportCase{1, "Unprintable error"},
                                         ReportCase{200, "Unprintable error"}, ReportCase{255, "Unprintable error"},
                                         ReportCase{300, "Unprintable error"}),
                         [](const auto& p) { return "Error" + std::to_string(p.param.Number); });

// A keyboard that tells the keys typed before the exit pause from the keys
// pressed while it waits.
class PauseKeyboard final : public Keyboard {
 public:
  bool KeyWaiting() override { return !Ahead.empty(); }
  Key TakeKey() override {
    std::deque<Key>& from = Ahead.empty() ? Later : Ahead;
    if (from.empty()) return Key::LostKey();
    Key key = from.front();
    from.pop_front();
    return key;
  }
  void DiscardKeys() override { Ahead.clear(); }

  std::deque<Key> Ahead;  // typed before the pause
  std::deque<Key> Later;  // pressed during the wait
};

struct ConsoleMachine {
  MemoryPlatform Memory;
  PauseKeyboard Keys;
  Platform Get() {
    Platform platform = Memory.Get();
    platform.Keys = &Keys;
    return platform;
  }
};

TEST(ExitPause, FollowsTheReportAndEndsOnOneFreshKey) {
  ConsoleMachine machine;
  machine.Keys.Ahead = {Key::Character('x'), Key::Character(13)};
  machine.Keys.Later = {Key::Character('k'), Key::Character('j')};
  StartConsole(machine.Get());
  WriteText("? 5");
  NewLine();
  EXPECT_EQ(StatusOfEnd([] { RaiseRunTimeError(DivisionByZero, AtOffset(0x10)); }), 0);

  const MemoryDisplay& display = machine.Memory.Display;
  EXPECT_EQ(display.RowText(1), "? 5");
  EXPECT_EQ(display.RowText(2), "");
  EXPECT_EQ(display.RowText(3), "Division by zero in module QUORB    at address 0000:0010");
  EXPECT_EQ(display.RowText(4), "");
  EXPECT_EQ(display.RowText(5), "Hit any key to return to system");
  EXPECT_GT(machine.Memory.ThisProcess.PausedMilliseconds, 0);
  EXPECT_TRUE(machine.Keys.Ahead.empty()) << "keys typed before the pause are discarded";
  ASSERT_EQ(machine.Keys.Later.size(), 1u) << "exactly one key ends the wait";
  EXPECT_TRUE(display.CursorRestored);
  EXPECT_TRUE(machine.Memory.Output.Bytes.empty());
}

TEST(ExitPause, ALostKeyboardJustEnds) {
  ConsoleMachine machine;
  StartConsole(machine.Get());
  EXPECT_EQ(StatusOfEnd([] { RaiseRunTimeError(OverflowError, AtOffset(0x10)); }), 0);
  EXPECT_EQ(machine.Memory.Display.RowText(4), "Hit any key to return to system");
}

TEST(ExitPause, OnlyWhenBothStreamsAreTheConsole) {
  struct Case {
    bool InputIsConsole, OutputIsConsole, Pause;
  };
  for (Case c :
       {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}, Case{false, false, false}}) {
    MemoryPlatform machine;
    machine.InputIsConsole = c.InputIsConsole;
    machine.OutputIsConsole = c.OutputIsConsole;
    machine.Keys.Type("k");
    StartConsole(machine.Get());
    EXPECT_EQ(StatusOfEnd([] { RaiseRunTimeError(OverflowError, AtOffset(0x10)); }), 0);
    EXPECT_EQ(machine.ThisProcess.PausedMilliseconds > 0, c.Pause)
        << "input console " << c.InputIsConsole << ", output console " << c.OutputIsConsole;
    bool promptShown = machine.Display.RowText(4) == "Hit any key to return to system" ||
                       machine.Output.Bytes.find("Hit any key") != std::string::npos;
    EXPECT_EQ(promptShown, c.Pause);
  }
}

// On a dumb terminal the streams are the console as well: the report, then
// the pause on the terminal's own rows, ended by one fresh key.
TEST(ExitPause, AlsoOnADumbTerminal) {
  ConsoleMachine machine;
  machine.Memory.OutputIsConsole = false;
  machine.Memory.OutputIsDumbTerminal = true;
  machine.Keys.Ahead = {Key::Character('x')};
  machine.Keys.Later = {Key::Character('k'), Key::Character('j')};
  StartConsole(machine.Get());
  EXPECT_EQ(StatusOfEnd([] { RaiseRunTimeError(OverflowError, AtOffset(0x10)); }), 0);
  EXPECT_EQ(machine.Memory.Output.Bytes,
            "\r\nOverflow in module QUORB    at address 0000:0010\r\n\r\nHit any key to return to system\r\n");
  EXPECT_GT(machine.Memory.ThisProcess.PausedMilliseconds, 0);
  EXPECT_TRUE(machine.Keys.Ahead.empty());
  EXPECT_EQ(machine.Keys.Later.size(), 1u);
}

TEST(Break, WritesAtTheCursorThenPauses) {
  ConsoleMachine machine;
  machine.Keys.Ahead = {Key::Character('7'), Key::Character(13)};
  machine.Keys.Later = {Key::Character('k')};
  StartConsole(machine.Get());
  WriteText("? 12");
  EXPECT_EQ(StatusOfEnd([] { BreakProgram(); }), 0);
  EXPECT_EQ(machine.Memory.Display.RowText(1), "? 12*Break*");
  EXPECT_EQ(machine.Memory.Display.RowText(2), "Hit any key to return to system");
  EXPECT_TRUE(machine.Keys.Ahead.empty());
  EXPECT_TRUE(machine.Keys.Later.empty());
}

TEST(Break, RedirectedOutputGetsTheTextAndNoPause) {
  MemoryPlatform machine;
  machine.OutputIsConsole = false;
  StartConsole(machine.Get());
  WriteText("? 12");
  EXPECT_EQ(StatusOfEnd([] { BreakProgram(); }), 0);
  EXPECT_EQ(machine.Output.Bytes, "? 12*Break*");
  EXPECT_EQ(machine.ThisProcess.PausedMilliseconds, 0);
}

// The keys typed after Ctrl-C are the keyboard's, and go with the break also
// when only standard output is redirected.
TEST(Break, DiscardsTheKeysTypedAheadAlsoWithRedirectedOutput) {
  MemoryPlatform machine;
  machine.OutputIsConsole = false;
  machine.Keys.Type(
      "12\x03"
      "34\r");
  StartConsole(machine.Get());
  Single target = 7;
  EXPECT_EQ(StatusOfEnd([&] { InputStatement("", {target}); }), 0);
  EXPECT_EQ(machine.Output.Bytes, "? 12*Break*");
  EXPECT_TRUE(machine.Keys.Queue.empty());
  EXPECT_EQ(target, 7);
}

// A normal end after an error end in the same process must not inherit the
// earlier error's pause.
TEST(NormalEnd, PrintsNothingAndDoesNotPause) {
  {
    MemoryPlatform earlier;
    StartConsole(earlier.Get());
    StatusOfEnd([] { RaiseRunTimeError(OverflowError, AtOffset(0x10)); });
  }
  MemoryPlatform machine;
  machine.Keys.Type("k");
  StartConsole(machine.Get());
  WriteText("Thanks");
  EXPECT_EQ(StatusOfEnd([] { EndProgram(); }), 0);
  EXPECT_EQ(machine.Display.RowText(1), "Thanks");
  EXPECT_EQ(machine.Display.RowText(2), "");
  EXPECT_EQ(machine.ThisProcess.PausedMilliseconds, 0);
  EXPECT_TRUE(machine.Display.CursorRestored);
  EXPECT_EQ(machine.Keys.Queue.size(), 1u);
}

// Whatever redirected output still holds goes out on every way out.
TEST(Ends, ReleaseTheHeldOutput) {
  const std::function<void()> ends[] = {[] { EndProgram(); }, [] { BreakProgram(); },
                                        [] { RaiseRunTimeError(OverflowError, AtOffset(0x10)); }};
  for (const auto& end : ends) {
    MemoryPlatform machine;
    machine.InputIsConsole = false;
    machine.OutputIsConsole = false;
    StartConsole(machine.Get());
    WriteText("? 12");
    EXPECT_EQ(StatusOfEnd(end), 0);
    EXPECT_EQ(machine.Output.Flushed, machine.Output.Bytes.size()) << machine.Output.Bytes;
  }
}

// Two runs in one process, each over a fresh machine, behave like two
// processes: nothing of the first run's console reaches the second, here the
// carriage return that ended the first run's last line, which would make the
// second run's opening line feed its other half.
TEST(StartProgram, TwoRunsInOneProcessAreLikeTwoProcesses) {
  const std::string farewell = "Thanks for using Quorbinette, hope it helped you.\r\n";
  std::optional<MemoryPlatform> machine;  // the second machine where the first one was
  for (const char* input : {"0\r", "\n"}) {
    SCOPED_TRACE(testing::PrintToString(input));
    machine.emplace();
    machine->InputIsConsole = false;
    machine->OutputIsConsole = false;
    machine->Input.Bytes = input;
    EXPECT_EQ(StatusOfEnd([&] { StartProgram(machine->Get(), RunMenuShell); }), 0);
    const std::string& output = machine->Output.Bytes;
    ASSERT_GE(output.size(), farewell.size());
    EXPECT_EQ(output.substr(output.size() - farewell.size()), farewell) << output;
  }
}

TEST(InputClaim, HandsTheErrorToTheInputStatement) {
  MemoryPlatform machine;
  machine.OutputIsConsole = false;
  StartConsole(machine.Get());
  ErrorNumber claimed = 0;
  try {
    HeldInputClaim claim;
    RaiseRunTimeError(OverflowError, AtOffset(0x10));
  } catch (const ClaimedRunTimeError& error) {
    claimed = error.Number;
  } catch (const ProcessEnded&) {
    ADD_FAILURE() << "a claimed error ended the program";
  }
  EXPECT_FALSE(InputClaimHeld());
  EXPECT_EQ(claimed, OverflowError);
  EXPECT_TRUE(machine.Output.Bytes.empty());
}

// NO87: its value after leading blanks, if any is left, goes to standard
// output before the console starts, also when the output is the console;
// the menu follows.  On a terminal every code shows as its glyph, so that
// none acts as a control code; a file gets the bytes.
TEST(StartUp, EchoesNo87BeforeTheMenu) {
  struct Case {
    bool Set;
    std::string Value;
    std::string Echo;
    std::string OnATerminal;
  };
  const std::string title = "                        Quorbinette V1.02\r\n";
  for (const Case& c :
       {Case{false, "", "", ""}, Case{true, "", "", ""}, Case{true, "   ", "", ""}, Case{true, "1", "1\r\n", "1\r\n"},
        Case{true, "  no coprocessor ", "no coprocessor \r\n", "no coprocessor \r\n"},
        // Esc [ 2 J, a bell and DEL: ←[2J•⌂
        Case{true, "\x1b[2J\x07\x7f", "\x1b[2J\x07\x7f\r\n", "\u2190[2J\u2022\u2302\r\n"}}) {
    for (bool outputIsConsole : {false, true}) {
      MemoryPlatform machine;
      machine.ThisProcess.No87Set = c.Set;
      machine.ThisProcess.No87 = c.Value;
      machine.InputIsConsole = false;
      machine.OutputIsConsole = outputIsConsole;
      machine.Input.Bytes = "0\n";
      EXPECT_EQ(StatusOfEnd([&] { StartProgram(machine.Get(), RunMenuShell); }), 0);
      SCOPED_TRACE("NO87 \"" + c.Value + "\", output console " + std::to_string(outputIsConsole));
      if (outputIsConsole) {
        EXPECT_EQ(machine.Output.Bytes, c.OnATerminal);
        EXPECT_EQ(machine.Display.RowText(1), "                        Quorbinette V1.02");
      } else {
        EXPECT_EQ(machine.Output.Bytes.substr(0, c.Echo.size() + title.size()), c.Echo + title);
      }
    }
  }
}

}  // namespace
