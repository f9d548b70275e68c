// The terminal display drawn into a terminal emulator: what the emulator
// shows must be what the program put into the cells, after every update.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/terminal_screen.h"
#include "terminal_emulator.h"
#include "tests/support/memory_platform.h"

namespace {

class RecordingSink final : public ByteSink {
 public:
  void Send(const char* bytes, std::size_t count) override { Writes.emplace_back(bytes, count); }
  std::vector<std::string> Writes;
};

// A screen, the emulator it draws into, and a reference model of the cells.
struct Rig {
  explicit Rig(int width = 80, int height = 25, const TerminalCapabilities& capabilities = {})
      : Screen(width, height, capabilities, Sink), Term(height, width), Model(width, height) {}

  void Put(int row, int column, std::string_view text) {
    const auto* codes = reinterpret_cast<const std::uint8_t*>(text.data());
    Screen.PutCells(row, column, codes, static_cast<int>(text.size()));
    Model.PutCells(row, column, codes, static_cast<int>(text.size()));
  }
  void Scroll(int top, int bottom) {
    Screen.ScrollUp(top, bottom);
    Model.ScrollUp(top, bottom);
  }
  void Clear(int top, int bottom) {
    Screen.ClearRows(top, bottom);
    Model.ClearRows(top, bottom);
  }
  // One update; returns its bytes ("" when nothing was sent) and feeds them
  // to the emulator.
  std::string Flush() {
    const std::size_t before = Sink.Writes.size();
    Screen.Flush();
    EXPECT_LE(Sink.Writes.size(), before + 1) << "an update takes one write";
    if (Sink.Writes.size() == before) return {};
    Term.Feed(Sink.Writes.back());
    return Sink.Writes.back();
  }
  // Cell by cell, as codes of the PC set, so that glyphs of several bytes
  // are told apart too (0 and 255 show as blanks).
  void ExpectShowsModel(const Emulator& term, const char* when) const {
    for (int row = 1; row <= Model.Height(); ++row) {
      for (int column = 1; column <= Model.Width(); ++column) {
        const int wanted = Model.Cell(row, column);
        const int shown = CodeOfCharacter(term.Cell(row, column));
        ASSERT_EQ(shown, wanted == 0 || wanted == 255 ? ' ' : wanted)
            << "row " << row << ", column " << column << " " << when << ": " << term.Row(row);
      }
    }
  }

  RecordingSink Sink;
  TerminalScreen Screen;
  Emulator Term;
  MemoryDisplay Model;
};

TEST(TerminalScreen, EveryCodeShowsItsGlyphAndNoControlGoesOutRaw) {
  Rig rig;
  for (int code = 0; code < 256; ++code) {
    const auto cell = static_cast<std::uint8_t>(code);
    rig.Screen.PutCells(1 + code / 64, 1 + code % 64, &cell, 1);
  }
  const std::string bytes = rig.Flush();
  for (int code = 0; code < 256; ++code) {
    const char32_t shown = rig.Term.Cell(1 + code / 64, 1 + code % 64);
    if (code == 0 || code == 32 || code == 255) {
      EXPECT_EQ(shown, U' ') << code;
    } else {
      EXPECT_EQ(CodeOfCharacter(shown), code) << code;
    }
  }
  for (unsigned char byte : bytes) {
    const bool allowed = byte >= 0x20 || byte == 0x1b || byte == '\r' || byte == '\n';
    EXPECT_TRUE(allowed && byte != 0x7f) << "raw control byte " << int{byte};
  }
}

// Text, scrolls of the text area and of other bands, clears and full-width
// rows in random order, with updates in between: after every update the
// emulator shows exactly the model.  The text mixes ASCII with accented
// letters and box glyphs of two and three bytes, and a change often leaves
// cells in between as they were, so the cursor moves over runs of unchanged
// glyphs of every width.  Returns every byte sent.
std::string ApplyRandomChanges(Rig& rig, unsigned seed) {
  // x, y, é, ─, │, a blank, and "keep what the model has".
  constexpr std::uint8_t Keep = 0;
  constexpr std::uint8_t Alphabet[] = {'x', 'y', 0x82, 0xC4, 0xB3, ' ', Keep, Keep, Keep};
  std::string sent;
  {
    const int width = rig.Model.Width();
    std::mt19937 random(seed);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int step = 0; step < 300; ++step) {
      switch (pick(0, 9)) {
        case 0: rig.Scroll(1, 24); break;
        case 1: {
          const int top = pick(1, 25);
          rig.Scroll(top, pick(top, 25));
          break;
        }
        case 2: {
          const int top = pick(1, 25);
          rig.Clear(top, pick(top, 25));
          break;
        }
        case 3: rig.Clear(1, 25); break;
        case 4: rig.Put(pick(1, 25), 1, std::string(static_cast<std::size_t>(width), "ab- "[pick(0, 3)])); break;
        default: {
          const int row = pick(1, 25);
          const int column = pick(1, width);
          std::string text(static_cast<std::size_t>(pick(1, width - column + 1)), ' ');
          for (std::size_t i = 0; i < text.size(); ++i) {
            const std::uint8_t code = Alphabet[pick(0, static_cast<int>(sizeof Alphabet) - 1)];
            text[i] = static_cast<char>(code == Keep ? rig.Model.Cell(row, column + static_cast<int>(i)) : code);
          }
          rig.Put(row, column, text);
        }
      }
      if (pick(0, 3) == 0) {
        sent += rig.Flush();
        rig.ExpectShowsModel(rig.Term, "after an update");
        if (testing::Test::HasFatalFailure()) return sent;
      }
    }
  }
  return sent;
}

TEST(TerminalScreen, AnySequenceOfChangesArrivesExactly) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    Rig rig(seed % 3 == 0 ? 40 : 80, 25);
    ApplyRandomChanges(rig, seed);
    if (testing::Test::HasFatalFailure()) return;
  }
}

// A terminal that declares none of the optional sequences (a VT100 has no
// DECTCEM, DECSCUSR or CHA; ANSI.SYS no scroll region either) gets none of
// them, and still shows exactly what the model holds.
TEST(TerminalScreen, OnlyDeclaredSequencesAreSent) {
  TerminalCapabilities bare;
  bare.CursorVisibility = bare.CursorStyle = bare.ColumnMove = bare.ScrollRegion = false;
  for (unsigned seed = 1; seed <= 6; ++seed) {
    Rig rig(80, 25, bare);
    std::string sent = ApplyRandomChanges(rig, seed);
    if (testing::Test::HasFatalFailure()) return;
    rig.Screen.PlaceCursor(3, 7);
    rig.Screen.ShowCursor(CursorShape::HalfBlock);
    sent += rig.Flush();
    rig.Screen.RestoreCursor();
    sent += rig.Flush();
    rig.Screen.Leave();
    EXPECT_EQ(rig.Term.CursorRow(), 3);
    EXPECT_EQ(rig.Term.CursorColumn(), 7);
    // DECTCEM, DECSCUSR, DECSTBM, CHA.
    for (const char* undeclared : {R"(\x1b\[\?25)", R"(\x1b\[[0-9]* q)", R"(\x1b\[[0-9;]*r)", R"(\x1b\[[0-9]*G)"})
      EXPECT_FALSE(std::regex_search(sent, std::regex(undeclared))) << "sent " << undeclared;
  }
}

// The keypad transmit mode goes with the first update and again after a
// redraw request (the terminal may have been used meanwhile); the cursor
// style query once; leaving undoes the mode and puts back the style the
// terminal reported.
TEST(TerminalScreen, KeypadModeAndCursorStyleQuery) {
  TerminalCapabilities capabilities;
  std::memcpy(capabilities.KeypadTransmit.Bytes, "\x1b[?1h\x1b=", 7);
  capabilities.KeypadTransmit.Length = 7;
  std::memcpy(capabilities.KeypadLocal.Bytes, "\x1b[?1l\x1b>", 7);
  capabilities.KeypadLocal.Length = 7;
  capabilities.AskCursorStyle = true;
  Rig rig(80, 25, capabilities);
  EXPECT_FALSE(rig.Screen.AskedCursorStyle());
  const std::string first = rig.Flush();
  EXPECT_EQ(first.rfind("\x1bP$q q\x1b\\\x1b[c\x1b[?1h\x1b=", 0), 0u) << testing::PrintToString(first);
  EXPECT_TRUE(rig.Screen.AskedCursorStyle());
  rig.Put(1, 1, "x");
  const std::string second = rig.Flush();
  EXPECT_EQ(second.find("\x1b[?1h"), std::string::npos);
  rig.Screen.RequestRedraw();
  const std::string redrawn = rig.Flush();
  EXPECT_NE(redrawn.find("\x1b[?1h\x1b="), std::string::npos);
  EXPECT_EQ(redrawn.find("\x1bP$q"), std::string::npos) << "asked once only";

  rig.Screen.ShowCursor(CursorShape::Underline);
  rig.Flush();
  rig.Screen.SetFoundCursorStyle(6);
  rig.Screen.Leave();
  const std::string left = rig.Sink.Writes.back();
  rig.Term.Feed(left);
  EXPECT_NE(left.find("\x1b[?1l\x1b>"), std::string::npos);
  EXPECT_NE(left.find("\x1b[6 q"), std::string::npos);
  EXPECT_EQ(rig.Term.CursorShape, VTERM_PROP_CURSORSHAPE_BAR_LEFT);
}

TEST(TerminalScreen, EmergencyResetFitsTheTerminal) {
  TerminalCapabilities full;
  std::memcpy(full.KeypadLocal.Bytes, "\x1b>", 2);
  full.KeypadLocal.Length = 2;
  TerminalCapabilities bare;
  bare.CursorVisibility = bare.CursorStyle = bare.ColumnMove = bare.ScrollRegion = false;
  // The Linux console's shapes.
  TerminalCapabilities console = bare;
  console.CursorStyle = true;
  console.Shapes = LinuxConsoleCursorShapes;
  const struct {
    TerminalCapabilities Capabilities;
    int Style;
    bool Shaped;
    std::string Bytes;
  } cases[] = {
      {full, -1, true,
       "\x1b"
       "7\x1b[r\x1b"
       "8\x1b[0m\x1b[?25h\x1b[0 q\x1b>"},
      {full, 2, true,
       "\x1b"
       "7\x1b[r\x1b"
       "8\x1b[0m\x1b[?25h\x1b[2 q\x1b>"},
      // A cursor the program never shaped keeps the user's shape.
      {full, -1, false,
       "\x1b"
       "7\x1b[r\x1b"
       "8\x1b[0m\x1b[?25h\x1b>"},
      {bare, 2, true, "\x1b[0m"},
      {console, -1, true, "\x1b[0m\x1b[?0c"},
  };
  for (const auto& c : cases) {
    char bytes[EmergencyBytesCapacity];
    EXPECT_EQ(std::string(bytes, EmergencyResetSequence(c.Capabilities, c.Style, c.Shaped, bytes)), c.Bytes);
  }
}

TEST(TerminalScreen, NothingChangedSendsNothing) {
  Rig rig;
  rig.Put(3, 5, "text");
  EXPECT_FALSE(rig.Flush().empty());
  EXPECT_TRUE(rig.Flush().empty());
  rig.Put(3, 5, "text");  // the same cells again
  EXPECT_TRUE(rig.Flush().empty());
}

TEST(TerminalScreen, ScrollingTheTextAreaLeavesTheLastRowAndNoRegionBehind) {
  Rig rig;
  for (int row = 1; row <= 25; ++row) rig.Put(row, 1, "row " + std::to_string(row));
  rig.Flush();
  for (int i = 0; i < 3; ++i) rig.Scroll(1, 24);
  rig.Put(24, 1, "new");
  const std::string bytes = rig.Flush();
  EXPECT_NE(bytes.find("\x1b[1;24r"), std::string::npos) << "drawn by scrolling, not by rewriting";
  rig.ExpectShowsModel(rig.Term, "after the scroll");
  EXPECT_EQ(rig.Term.Row(25).substr(0, 7), "row 25 ");

  // With the region reset, a line feed on the last row scrolls the whole screen.
  rig.Term.Feed("\x1b[25H\n");
  EXPECT_EQ(rig.Term.Row(24).substr(0, 7), "row 25 ");
}

TEST(TerminalScreen, AfterTheLastColumnTheNextMoveIsAbsolute) {
  Rig rig;
  rig.Put(2, 1, std::string(80, 'x'));
  rig.Put(3, 1, "ab");
  const std::string bytes = rig.Flush();
  EXPECT_NE(bytes.find("x\x1b[3Hab"), std::string::npos) << "no relative move out of the pending wrap";
  rig.ExpectShowsModel(rig.Term, "after a full row");
}

TEST(TerminalScreen, CursorIsHiddenOutsideInputAndShapedOnlyWhenItChanges) {
  Rig rig;
  rig.Put(1, 1, "menu");
  rig.Flush();
  EXPECT_FALSE(rig.Term.CursorVisible);

  rig.Screen.PlaceCursor(5, 10);
  rig.Screen.ShowCursor(CursorShape::Underline);
  EXPECT_NE(rig.Flush().find("\x1b[4 q"), std::string::npos);
  EXPECT_TRUE(rig.Term.CursorVisible);
  EXPECT_EQ(rig.Term.CursorShape, VTERM_PROP_CURSORSHAPE_UNDERLINE);
  EXPECT_EQ(rig.Term.CursorRow(), 5);
  EXPECT_EQ(rig.Term.CursorColumn(), 10);

  // Drawing while the cursor shows: hidden during the drawing, back after it,
  // and the same shape is not sent again.
  rig.Put(5, 10, "7");
  rig.Screen.PlaceCursor(5, 11);
  const std::string typed = rig.Flush();
  EXPECT_EQ(typed.rfind("\x1b[?25l", 0), 0u);
  EXPECT_EQ(typed.find(" q"), std::string::npos);
  EXPECT_TRUE(rig.Term.CursorVisible);
  EXPECT_EQ(rig.Term.CursorColumn(), 11);

  rig.Screen.ShowCursor(CursorShape::HalfBlock);
  rig.Flush();
  EXPECT_EQ(rig.Term.CursorShape, VTERM_PROP_CURSORSHAPE_BLOCK);

  rig.Screen.HideCursor();
  rig.Flush();
  EXPECT_FALSE(rig.Term.CursorVisible);

  rig.Screen.RestoreCursor();
  EXPECT_NE(rig.Flush().find("\x1b[0 q"), std::string::npos);
  EXPECT_TRUE(rig.Term.CursorVisible);
  EXPECT_EQ(rig.Term.CursorRow(), 5);
}

TEST(TerminalScreen, LeavingShowsTheCursorInItsDefaultShape) {
  Rig rig;
  rig.Screen.ShowCursor(CursorShape::HalfBlock);
  rig.Flush();
  rig.Screen.HideCursor();
  rig.Flush();
  rig.Screen.Leave();
  ASSERT_FALSE(rig.Sink.Writes.empty());
  rig.Term.Feed(rig.Sink.Writes.back());
  EXPECT_NE(rig.Sink.Writes.back().find("\x1b[0 q"), std::string::npos);
  EXPECT_TRUE(rig.Term.CursorVisible);
}

TEST(TerminalScreen, LinuxConsoleGetsItsOwnCursorShapes) {
  const TerminalCapabilities console = {.Shapes = LinuxConsoleCursorShapes};
  Rig rig(80, 25, console);
  std::string all;
  rig.Screen.ShowCursor(CursorShape::Underline);
  all += rig.Flush();
  EXPECT_NE(all.find("\x1b[?2c"), std::string::npos);
  rig.Screen.ShowCursor(CursorShape::HalfBlock);
  all += rig.Flush();
  EXPECT_NE(all.find("\x1b[?8c"), std::string::npos);
  rig.Screen.Leave();
  all += rig.Sink.Writes.back();
  EXPECT_NE(all.find("\x1b[?0c"), std::string::npos);
  char emergency[EmergencyBytesCapacity];
  all.append(emergency, EmergencyResetSequence(console, -1, true, emergency));
  EXPECT_EQ(all.find(" q"), std::string::npos) << "the console would print the q";
}

// After a stop or a resize the terminal's content is unknown: the redraw
// alone must rebuild the screen, the cursor included.
TEST(TerminalScreen, RedrawRebuildsTheScreenOverAnything) {
  Rig rig;
  rig.Put(1, 25, "Title");
  rig.Put(12, 1, "? 12");
  rig.Put(25, 1, "1      2");
  rig.Screen.PlaceCursor(12, 5);
  rig.Screen.ShowCursor(CursorShape::Underline);
  rig.Flush();

  Emulator other(25, 80);
  for (int row = 1; row <= 25; ++row) other.Feed("\x1b[" + std::to_string(row) + "Hleft over by the shell\x1b[4m");
  rig.Screen.RequestRedraw();
  rig.Screen.Flush();
  other.Feed(rig.Sink.Writes.back());
  rig.ExpectShowsModel(other, "after the redraw");
  EXPECT_TRUE(other.CursorVisible);
  EXPECT_EQ(other.CursorShape, VTERM_PROP_CURSORSHAPE_UNDERLINE);
  EXPECT_EQ(other.CursorRow(), 12);
  EXPECT_EQ(other.CursorColumn(), 5);
}

TEST(TerminalScreen, BellRingsOncePerCall) {
  Rig rig;
  rig.Screen.Bell();
  rig.Screen.Bell();
  rig.Flush();
  EXPECT_EQ(rig.Term.Bells, 2);
}

// Behind redirected output the terminal is only cleared and given the key
// label line: the text written there by another program (tee) goes on where
// it stands, and the cursor is never hidden, moved or shaped.
TEST(TerminalBackdrop, ClearsDrawsTheLastRowAndLeavesTheCursorToTheText) {
  RecordingSink sink;
  TerminalCapabilities capabilities;
  std::memcpy(capabilities.KeypadTransmit.Bytes, "\x1b=", 2);
  capabilities.KeypadTransmit.Length = 2;
  std::memcpy(capabilities.KeypadLocal.Bytes, "\x1b>", 2);
  capabilities.KeypadLocal.Length = 2;
  TerminalBackdrop backdrop(80, 25, capabilities, sink);
  Emulator term(25, 80);
  auto flush = [&] {
    const std::size_t before = sink.Writes.size();
    backdrop.Flush();
    if (sink.Writes.size() == before) return std::string();
    term.Feed(sink.Writes.back());
    return sink.Writes.back();
  };
  const std::uint8_t text[] = {'t', 'e', 'x', 't'};
  backdrop.ClearRows(1, 25);
  backdrop.PutCells(3, 1, text, 4);  // no text goes through the backdrop
  backdrop.HideCursor();
  backdrop.PlaceCursor(10, 10);
  backdrop.ShowCursor(CursorShape::HalfBlock);
  EXPECT_EQ(flush(), "\x1b=\x1b[2J\x1b[H");
  term.Feed("menu\r\n? ");  // what tee writes
  backdrop.PutCells(25, 1, text, 4);
  backdrop.Bell();
  EXPECT_EQ(flush(),
            "\a\x1b"
            "7\x1b[25Htext\x1b[K\x1b"
            "8");
  EXPECT_EQ(term.Row(25).substr(0, 4), "text");
  EXPECT_EQ(term.CursorRow(), 2);
  EXPECT_EQ(term.CursorColumn(), 3);
  EXPECT_TRUE(flush().empty()) << "nothing changed";
  backdrop.ClearRows(25, 25);
  EXPECT_EQ(flush(),
            "\x1b"
            "7\x1b[25H\x1b[K\x1b"
            "8");
  backdrop.RestoreCursor();
  EXPECT_TRUE(flush().empty());
  backdrop.Leave();
  EXPECT_EQ(sink.Writes.back(), "\x1b>");
  for (const std::string& write : sink.Writes) {
    EXPECT_EQ(write.find("\x1b[?25"), std::string::npos) << "the cursor hidden or shown";
    EXPECT_EQ(write.find(" q"), std::string::npos) << "the cursor shaped";
  }
}

}  // namespace
