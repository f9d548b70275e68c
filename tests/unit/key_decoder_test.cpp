// The key decoder: byte strings of each terminal family against PC keys.
//
// Every sequence is checked byte by byte (no key and a pending decoder until
// its last byte, with no timeout in between since a terminal's bytes come
// closer together than that) and as part of one long stream of all the
// sequences of its table, which shows that no sequence eats into the next.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/key_decoder.h"
#include "platform/pc_keys.h"

static void PrintTo(const Key& key, std::ostream* out) {
  switch (key.Kind) {
    case KeyKind::Character: *out << "Char(" << int{key.Code} << ")"; break;
    case KeyKind::Extended:
      *out << "Ext(" << int{key.Code};
      if (key.AfterEsc != 0) *out << ", after Esc " << int{key.AfterEsc};
      *out << ")";
      break;
    case KeyKind::Break: *out << "Break"; break;
    case KeyKind::Lost: *out << "Lost"; break;
    case KeyKind::Resumed: *out << "Resumed"; break;
  }
}

namespace {

constexpr Key Ch(int code) { return Key::Character(static_cast<std::uint8_t>(code)); }
constexpr Key Ext(int code) { return Key::ExtendedKey(static_cast<std::uint8_t>(code)); }
// Esc and one character: the Alt key, with the character it came with.
constexpr Key EscAnd(int code, int character) {
  return Key::EscapedKey(static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(character));
}

struct Case {
  std::string Bytes;
  std::vector<Key> Keys;  // empty: the bytes are swallowed
};

std::vector<Key> Feed(KeyDecoder& decoder, std::string_view bytes) {
  std::vector<Key> keys;
  Key out[KeyDecoder::MaxKeysPerCall];
  for (char c : bytes) {
    int count = decoder.Feed(static_cast<std::uint8_t>(c), out);
    keys.insert(keys.end(), out, out + count);
  }
  return keys;
}

std::vector<Key> Settle(KeyDecoder& decoder) {
  Key out[KeyDecoder::MaxKeysPerCall];
  int count = decoder.Timeout(out);
  return {out, out + count};
}

// Feeds one complete sequence a byte at a time: nothing may come out before
// its last byte, and after it nothing may stay pending.
void ExpectSequence(const Case& c) {
  SCOPED_TRACE(testing::PrintToString(c.Bytes));
  KeyDecoder decoder;
  for (std::size_t i = 0; i + 1 < c.Bytes.size(); ++i) {
    EXPECT_TRUE(Feed(decoder, c.Bytes.substr(i, 1)).empty()) << "early key at byte " << i;
    EXPECT_TRUE(decoder.Pending()) << "not pending after byte " << i;
  }
  EXPECT_EQ(Feed(decoder, c.Bytes.substr(c.Bytes.size() - 1)), c.Keys);
  EXPECT_FALSE(decoder.Pending());
}

void ExpectTable(const std::vector<Case>& table) {
  std::string stream;
  std::vector<Key> expected;
  for (const Case& c : table) {
    ExpectSequence(c);
    stream += c.Bytes;
    expected.insert(expected.end(), c.Keys.begin(), c.Keys.end());
  }
  KeyDecoder decoder;
  EXPECT_EQ(Feed(decoder, stream), expected) << "as one stream";
  EXPECT_FALSE(decoder.Pending());
}

// The PC's extended codes of a key: plain, with Shift, Ctrl and Alt, as its
// keyboard gives them.
struct PcForms {
  int Plain, Shifted, Control, Alternate;
};

constexpr PcForms PcUp{72, 72, 141, 152}, PcDown{80, 80, 145, 160}, PcLeft{75, 75, 115, 155}, PcRight{77, 77, 116, 157},
    PcHome{71, 71, 119, 151}, PcEnd{79, 79, 117, 159}, PcPageUp{73, 73, 132, 153}, PcPageDown{81, 81, 118, 161},
    PcInsert{82, 82, 146, 162}, PcDelete{83, 83, 147, 163};
constexpr PcForms PcF1{59, 84, 94, 104}, PcF2{60, 85, 95, 105}, PcF3{61, 86, 96, 106}, PcF4{62, 87, 97, 107},
    PcF5{63, 88, 98, 108}, PcF6{64, 89, 99, 109}, PcF7{65, 90, 100, 110}, PcF8{66, 91, 101, 111},
    PcF9{67, 92, 102, 112}, PcF10{68, 93, 103, 113}, PcF11{133, 135, 137, 139}, PcF12{134, 136, 138, 140};

// The form the PC gives for xterm's modifier parameter m = 2..8 (1 + Shift
// 1, Alt 2, Ctrl 4): with several held, Alt wins over Ctrl, Ctrl over Shift.
constexpr int PcForms::*FormOfModifier[] = {
    &PcForms::Shifted,    // 2 Shift
    &PcForms::Alternate,  // 3 Alt
    &PcForms::Alternate,  // 4 Shift Alt
    &PcForms::Control,    // 5 Ctrl
    &PcForms::Control,    // 6 Shift Ctrl
    &PcForms::Alternate,  // 7 Alt Ctrl
    &PcForms::Alternate,  // 8 Shift Alt Ctrl
};

using namespace PcKey;

const std::string Csi = "\x1b[";
const std::string Ss3 = "\x1bO";

TEST(KeyDecoderTerminals, XtermNormalAndApplicationCursorMode) {
  ExpectTable({
      {Csi + "A", {Ext(Up)}},
      {Ss3 + "A", {Ext(Up)}},
      {Csi + "B", {Ext(Down)}},
      {Ss3 + "B", {Ext(Down)}},
      {Csi + "C", {Ext(Right)}},
      {Ss3 + "C", {Ext(Right)}},
      {Csi + "D", {Ext(Left)}},
      {Ss3 + "D", {Ext(Left)}},
      {Csi + "H", {Ext(Home)}},
      {Ss3 + "H", {Ext(Home)}},
      {Csi + "F", {Ext(End)}},
      {Ss3 + "F", {Ext(End)}},
      {Csi + "2~", {Ext(Insert)}},
      {Csi + "3~", {Ext(Delete)}},
      {Csi + "5~", {Ext(PageUp)}},
      {Csi + "6~", {Ext(PageDown)}},
      {Ss3 + "P", {Ext(F1)}},
      {Ss3 + "Q", {Ext(F2)}},
      {Ss3 + "R", {Ext(F3)}},
      {Ss3 + "S", {Ext(F4)}},
      {Csi + "15~", {Ext(F5)}},
      {Csi + "17~", {Ext(F6)}},
      {Csi + "18~", {Ext(F7)}},
      {Csi + "19~", {Ext(F8)}},
      {Csi + "20~", {Ext(F9)}},
      {Csi + "21~", {Ext(F10)}},
      {Csi + "23~", {Ext(F11)}},
      {Csi + "24~", {Ext(F12)}},
      {Csi + "Z", {Ext(ShiftTab)}},
      // The application keypad gives the characters on its keys.
      {Ss3 + "M", {Ch(13)}},
      {Ss3 + "p", {Ch('0')}},
      {Ss3 + "y", {Ch('9')}},
      {Ss3 + "k", {Ch('+')}},
  });
}

TEST(KeyDecoderTerminals, Rxvt) {
  ExpectTable({
      {Csi + "7~", {Ext(Home)}},
      {Csi + "8~", {Ext(End)}},
      {Csi + "11~", {Ext(F1)}},
      {Csi + "12~", {Ext(F2)}},
      {Csi + "13~", {Ext(F3)}},
      {Csi + "14~", {Ext(F4)}},
      // Shift with the arrows is the plain arrow; Ctrl gives the PC's codes.
      {Csi + "a", {Ext(Up)}},
      {Csi + "b", {Ext(Down)}},
      {Csi + "c", {Ext(Right)}},
      {Csi + "d", {Ext(Left)}},
      {Ss3 + "a", {Ext(CtrlUp)}},
      {Ss3 + "b", {Ext(CtrlDown)}},
      {Ss3 + "c", {Ext(CtrlRight)}},
      {Ss3 + "d", {Ext(CtrlLeft)}},
      // Shift-F3 .. Shift-F10 as numbered function keys 13 and up.
      {Csi + "25~", {Ext(ShiftF3)}},
      {Csi + "26~", {Ext(ShiftF4)}},
      {Csi + "28~", {Ext(ShiftF5)}},
      {Csi + "29~", {Ext(ShiftF6)}},
      {Csi + "31~", {Ext(ShiftF7)}},
      {Csi + "32~", {Ext(ShiftF8)}},
      {Csi + "33~", {Ext(ShiftF9)}},
      {Csi + "34~", {Ext(ShiftF10)}},
      // Alt comes as an Esc before the key's sequence.
      {"\x1b" + Csi + "A", {Ext(AltUp)}},
      {"\x1b" + Csi + "11~", {Ext(AltF1)}},
      {"\x1b" + Ss3 + "d", {Ext(AltLeft)}},
  });
}

TEST(KeyDecoderTerminals, RxvtModifierFinals) {
  struct Numbered {
    const char* Number;
    PcForms Key;
  };
  const Numbered keys[] = {
      {"2", PcInsert}, {"3", PcDelete}, {"5", PcPageUp}, {"6", PcPageDown}, {"7", PcHome}, {"8", PcEnd},
      {"11", PcF1},    {"12", PcF2},    {"13", PcF3},    {"14", PcF4},      {"15", PcF5},  {"17", PcF6},
      {"18", PcF7},    {"19", PcF8},    {"20", PcF9},    {"21", PcF10},     {"23", PcF11}, {"24", PcF12},
  };
  std::vector<Case> table;
  for (const Numbered& k : keys) {
    table.push_back({Csi + k.Number + "$", {Ext(k.Key.Shifted)}});
    table.push_back({Csi + k.Number + "^", {Ext(k.Key.Control)}});
    table.push_back({Csi + k.Number + "@", {Ext(k.Key.Control)}});  // Ctrl and Shift
  }
  ExpectTable(table);
}

TEST(KeyDecoderTerminals, LinuxConsole) {
  ExpectTable({
      {Csi + "[A", {Ext(F1)}},
      {Csi + "[B", {Ext(F2)}},
      {Csi + "[C", {Ext(F3)}},
      {Csi + "[D", {Ext(F4)}},
      {Csi + "[E", {Ext(F5)}},
      {Csi + "1~", {Ext(Home)}},
      {Csi + "4~", {Ext(End)}},
      {Csi + "A", {Ext(Up)}},
      {"\x1b\t", {Ext(ShiftTab)}},
      {"\x1b" + Csi + "[A", {Ext(AltF1)}},
  });
}

TEST(KeyDecoderTerminals, TmuxAndScreen) {
  ExpectTable({
      {Csi + "1~", {Ext(Home)}},
      {Csi + "4~", {Ext(End)}},
      {Csi + "1;5D", {Ext(CtrlLeft)}},
      {Csi + "1;5C", {Ext(CtrlRight)}},
      {Csi + "1;2P", {Ext(ShiftF1)}},
      {Csi + "15;5~", {Ext(CtrlF5)}},
      {Csi + "24;3~", {Ext(AltF12)}},
      {Csi + "1;5H", {Ext(CtrlHome)}},
      {Csi + "1;5F", {Ext(CtrlEnd)}},
      {Csi + "5;5~", {Ext(CtrlPageUp)}},
      {Csi + "6;5~", {Ext(CtrlPageDown)}},
      {Csi + "1;2A", {Ext(Up)}},
  });
}

// The xterm modifier scheme, CSI 1;m X and CSI n;m ~, m = 2..8, on every key.
TEST(KeyDecoderTerminals, XtermModifierParameters) {
  struct Modifiable {
    std::string Before, After;  // the sequence is Before + m + After
    PcForms Key;
  };
  const Modifiable keys[] = {
      {"1;", "A", PcUp},       {"1;", "B", PcDown}, {"1;", "C", PcRight},  {"1;", "D", PcLeft},   {"1;", "H", PcHome},
      {"1;", "F", PcEnd},      {"1;", "P", PcF1},   {"1;", "Q", PcF2},     {"1;", "R", PcF3},     {"1;", "S", PcF4},
      {"1;", "~", PcHome},     {"4;", "~", PcEnd},  {"2;", "~", PcInsert}, {"3;", "~", PcDelete}, {"5;", "~", PcPageUp},
      {"6;", "~", PcPageDown}, {"15;", "~", PcF5},  {"17;", "~", PcF6},    {"18;", "~", PcF7},    {"19;", "~", PcF8},
      {"20;", "~", PcF9},      {"21;", "~", PcF10}, {"23;", "~", PcF11},   {"24;", "~", PcF12},
  };
  std::vector<Case> table;
  for (const Modifiable& k : keys)
    for (int m = 2; m <= 8; ++m)
      table.push_back({Csi + k.Before + std::to_string(m) + k.After, {Ext(k.Key.*FormOfModifier[m - 2])}});
  // Shift-Tab with Ctrl is Ctrl-Tab on the PC.
  table.push_back({Csi + "1;5Z", {Ext(CtrlTab)}});
  ExpectTable(table);
}

TEST(KeyDecoderBytes, SingleBytes) {
  ExpectTable({
      {"a", {Ch('a')}},
      {"Z", {Ch('Z')}},
      {"\r", {Ch(13)}},
      {"\t", {Ch(9)}},
      {"\n", {Ch(10)}},
      {"\x7f", {Ch(8)}},
      {"\b", {Ch(8)}},
      {"\x03", {Ch(3)}},
      {"\x01", {Ch(1)}},
      {"\x1f", {Ch(31)}},
      {std::string(1, '\0'), {Ext(Ctrl2)}},
  });
}

TEST(KeyDecoderEscape, LoneEscIsEscOnlyAfterTimeout) {
  KeyDecoder decoder;
  EXPECT_TRUE(Feed(decoder, "\x1b").empty());
  EXPECT_TRUE(decoder.Pending());
  EXPECT_EQ(Settle(decoder), std::vector<Key>{Ch(27)});
  EXPECT_FALSE(decoder.Pending());
  EXPECT_TRUE(Settle(decoder).empty());

  // Two Esc keys with a pause between are two Esc keys.
  EXPECT_TRUE(Feed(decoder, "\x1b").empty());
  EXPECT_EQ(Settle(decoder), std::vector<Key>{Ch(27)});
  EXPECT_TRUE(Feed(decoder, "\x1b").empty());
  EXPECT_EQ(Settle(decoder), std::vector<Key>{Ch(27)});
}

// Esc and a character: the Alt key, which also says the character it came
// with, so that the line editor can take the pair as the Esc key and that
// character.  Esc Tab is the Linux console's Shift-Tab, a key of its own.
TEST(KeyDecoderEscape, EscWithAKeyIsAlt) {
  ExpectTable({
      {"\x1bq", {EscAnd(AltQ, 'q')}},
      {"\x1bp", {EscAnd(AltP, 'p')}},
      {"\x1b"
       "a",
       {EscAnd(AltA, 'a')}},
      {"\x1bl", {EscAnd(AltL, 'l')}},
      {"\x1bz", {EscAnd(AltZ, 'z')}},
      {"\x1bm", {EscAnd(AltM, 'm')}},
      {"\x1bQ", {EscAnd(AltQ, 'Q')}},
      {"\x1bM", {EscAnd(AltM, 'M')}},
      {"\x1b"
       "1",
       {EscAnd(Alt1, '1')}},
      {"\x1b"
       "9",
       {EscAnd(Alt9, '9')}},
      {"\x1b"
       "0",
       {EscAnd(Alt0, '0')}},
      {"\x1b-", {EscAnd(AltMinus, '-')}},
      {"\x1b=", {EscAnd(AltEquals, '=')}},
      {"\x1b\x7f", {EscAnd(AltBackspace, 8)}},
      {"\x1b\r", {EscAnd(AltEnter, 13)}},
      {"\x1b\t", {Ext(ShiftTab)}},
      // No Alt code: the Esc key and then the key itself.
      {"\x1b!", {Ch(27), Ch('!')}},
      {"\x1b ", {Ch(27), Ch(' ')}},
  });
}

// What only the timeout can settle: Esc with a byte that may open a sequence.
TEST(KeyDecoderEscape, TimeoutSettlesOpenPrefixes) {
  const Case cases[] = {
      {"\x1b[", {EscAnd(AltLeftBracket, '[')}},  // Alt-[
      {"\x1bO", {EscAnd(AltO, 'O')}},            // Alt-O
      {"\x1b\x1b", {EscAnd(AltEsc, 27)}},        // Alt-Esc
      {"\x1b[1;5", {}},                          // a broken sequence
      {"\x1b[[", {}},
      {"\xc3", {}},  // half a character
      {"\xe2\x96", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Bytes));
    KeyDecoder decoder;
    EXPECT_TRUE(Feed(decoder, c.Bytes).empty());
    EXPECT_TRUE(decoder.Pending());
    EXPECT_EQ(Settle(decoder), c.Keys);
    EXPECT_FALSE(decoder.Pending());
  }
}

TEST(KeyDecoderEscape, ControlByteAfterEscIsNotSwallowed) {
  // Ctrl-C right after Esc must still reach the editor as a break.
  ExpectTable({
      {"\x1b\x03", {Ch(27), Ch(3)}},
      {std::string("\x1b\0", 2), {Ch(27), Ext(Ctrl2)}},
      {"\x1b\x1bx", {EscAnd(AltEsc, 27), Ch('x')}},
  });
}

TEST(KeyDecoderUtf8, CharactersBecomeTheirCodes) {
  ExpectTable({
      {"\xc3\xa9", {Ch(130)}},      // é
      {"\xc3\x9f", {Ch(225)}},      // ß
      {"\xce\xb2", {Ch(225)}},      // β shares the glyph of ß
      {"\xe2\x96\x91", {Ch(176)}},  // ░
      {"\xe2\x88\x9a", {Ch(251)}},  // √
      {"\xc2\xa0", {Ch(255)}},      // no-break space
      // Glyphs of control codes never act as editing keys; characters the
      // PC set lacks are dropped.
      {"\xe2\x98\xba", {}},      // ☺ (1)
      {"\xe2\x97\x98", {}},      // ◘ (8, Backspace)
      {"\xe2\x8c\x82", {}},      // ⌂ (127)
      {"\xe2\x82\xac", {}},      // €
      {"\xf0\x9f\x98\x80", {}},  // an emoji
  });
}

TEST(KeyDecoderUtf8, InvalidBytesAreDroppedAndTheBreakingByteStartsAfresh) {
  const Case cases[] = {
      {"\x80x", {Ch('x')}},              // a stray continuation
      {"\xc3x", {Ch('x')}},              // a lead without its continuation
      {"\xc0\x80x", {Ch('x')}},          // overlong
      {"\xed\xa0\x80x", {Ch('x')}},      // a surrogate
      {"\xf4\x90\x80\x80x", {Ch('x')}},  // beyond U+10FFFF
      {"\xff\xfe"
       "x",
       {Ch('x')}},
      {"\xe2\x96\x1b[A", {Ext(Up)}},  // an Esc inside a character
      {"\xc3\xc3\xa9", {Ch(130)}},    // a lead inside a character
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Bytes));
    KeyDecoder decoder;
    EXPECT_EQ(Feed(decoder, c.Bytes), c.Keys);
    EXPECT_FALSE(decoder.Pending());
  }
}

TEST(KeyDecoderUnknown, SequencesAreSwallowedWhole) {
  // Each is followed by x, which must come out alone.
  const char* sequences[] = {
      "\x1b[99~", "\x1b[200~", "\x1b[1;9A", "\x1b[1;2;3A", "\x1b[?1;2c", "\x1b[>0;95;0c", "\x1b[12;40R",  "\x1b[1;5E",
      "\x1b[E",   "\x1b[G",    "\x1b[[Z",   "\x1bOz",      "\x1b[~",     "\x1b[ q",       "\x1b\x1b[99~",
  };
  for (const char* sequence : sequences) {
    SCOPED_TRACE(testing::PrintToString(std::string(sequence)));
    KeyDecoder decoder;
    EXPECT_EQ(Feed(decoder, std::string(sequence) + "x"), std::vector<Key>{Ch('x')});
    EXPECT_FALSE(decoder.Pending());
  }
}

TEST(KeyDecoderUnknown, LongSequencesAreCappedAndSwallowedToTheirEnd) {
  const std::string digits(100, '1');
  KeyDecoder decoder;
  EXPECT_TRUE(Feed(decoder, Csi + digits).empty());
  EXPECT_TRUE(decoder.Pending());
  EXPECT_EQ(Feed(decoder, "~x"), std::vector<Key>{Ch('x')});
  EXPECT_FALSE(decoder.Pending());

  // Never ended: the timeout drops it.
  EXPECT_TRUE(Feed(decoder, Csi + digits).empty());
  EXPECT_TRUE(Settle(decoder).empty());
  EXPECT_FALSE(decoder.Pending());
  EXPECT_EQ(Feed(decoder, "y"), std::vector<Key>{Ch('y')});
}

TEST(KeyDecoderUnknown, ControlByteInsideASequenceStartsOver) {
  const std::string digits(100, '1');
  const Case cases[] = {
      {Csi + "1;\x1b[A", {Ext(Up)}},  {Csi + "1\r", {Ch(13)}},          {Ss3 + "\x03", {Ch(3)}},
      {Csi + "[\x7f", {Ch(8)}},       {Csi + digits + "\x01", {Ch(1)}}, {Csi + digits + "\x1b[B", {Ext(Down)}},
      {Csi + "1\xc3\xa9", {Ch(130)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Bytes));
    KeyDecoder decoder;
    EXPECT_EQ(Feed(decoder, c.Bytes), c.Keys);
    EXPECT_FALSE(decoder.Pending());
  }
}

// st sends SM 4 for Insert while the keypad is in its normal mode.
TEST(KeyDecoderTerminals, StNormalKeypadInsert) {
  ExpectTable({{Csi + "4h", {Ext(Insert)}}, {"\x1b" + Csi + "4h", {Ext(AltInsert)}}});
}

// Reports and C1 controls that no one asked for: nothing of them is typed.
// Each is followed by x, which must come out alone.
TEST(KeyDecoderUnknown, MouseReportsAndC1ControlsAreSwallowed) {
  const std::string sequences[] = {
      Csi + "M !!",           // X10 mouse report: button, column, row
      Csi + "M\xff\xfe\x80",  // the same far right and down
      Csi + "<0;10;5M",       // SGR press and release
      Csi + "<0;10;5m",
      Csi + "32;10;5M",  // urxvt's decimal form
      "\x9b"
      "A",  // CSI as one 8-bit byte
      "\xc2\x9b"
      "A",  // and as U+009B in UTF-8
      "\x9b"
      "1;5D",
      "\xc2\x9b"
      "3~",
      "\x8f"
      "P",  // SS3 in both forms
      "\xc2\x8f"
      "P",
      "\x9bM !!",  // a mouse report after an 8-bit CSI
      "\x85",      // a C1 control on its own (NEL)
      "\xc2\x85",
      "\x9d"
      "0;title\x07",  // OSC up to BEL or ST
      "\xc2\x9d"
      "0;title\xc2\x9c",
      "\x90"
      "1$r0m\x9c",  // DCS, APC, PM, SOS up to ST
      "\xc2\x90"
      "abc\x1b\\",
      "\x9f"
      "apc\x1b\\",
      "\x9e"
      "pm\x9c",
      "\x98"
      "sos\x9c",
  };
  for (const std::string& sequence : sequences) {
    SCOPED_TRACE(testing::PrintToString(sequence));
    KeyDecoder decoder;
    EXPECT_EQ(Feed(decoder, sequence + "x"), std::vector<Key>{Ch('x')});
    EXPECT_FALSE(decoder.Pending());
  }
}

TEST(KeyDecoderUnknown, OverlongControlStringsAreSwallowedToTheirTerminator) {
  const std::string text(100, 'q');
  const std::string strings[] = {
      "\x90" + text + "\x9c",
      "\x1bP1$r" + text + "\x1b\\",
      "\xc2\x9d" + text + "\x07",
      "\x9f" + text + "\x1b\\",
  };
  for (const std::string& string : strings) {
    SCOPED_TRACE(testing::PrintToString(string.substr(0, 6)));
    KeyDecoder decoder;
    EXPECT_EQ(Feed(decoder, string + "x"), std::vector<Key>{Ch('x')});
    EXPECT_FALSE(decoder.Pending());
  }
  // An Esc that is no terminator abandons the string and starts afresh.
  KeyDecoder decoder;
  EXPECT_EQ(Feed(decoder, "\x90" + text + "\x1b[Ax"), (std::vector<Key>{Ext(Up), Ch('x')}));
}

// The answers to the cursor style query (DECRQSS) and to the device
// attributes sentinel come between typed keys in any form; the keys keep
// their order, the answers never come out as keys.
TEST(KeyDecoderAnswers, AreTakenOutOfTheKeysWherever) {
  struct AnswerCase {
    std::string Bytes;
    std::vector<Key> Keys;
    int Style;        // -1: no style answered
    bool Attributes;  // the sentinel came
  };
  const AnswerCase cases[] = {
      {"a\x1bP1$r2 q\x1b\\"
       "b\x1b[?62;22c"
       "c",
       {Ch('a'), Ch('b'), Ch('c')},
       2,
       true},
      {"\x1b[A\x1bP1$r4 q\x1b\\\x1b[?1;2c\x1b[B", {Ext(Up), Ext(Down)}, 4, true},
      {"\x90"
       "1$r6 q\x9c"
       "\x9b?6c"
       "z",
       {Ch('z')},
       6,
       true},
      {"\xc2\x90"
       "1$r1 q\xc2\x9c"
       "\xc2\x9b?1;2c",
       {},
       1,
       true},
      {"\x1bP1$r q\x1b\\", {}, 0, false},  // no number: the default
      {"\x1bP0$r\x1b\\\x1b[?1;0c"
       "9",
       {Ch('9')},
       -1,
       true},  // refused
      {"\x1b[>0;95;0c"
       "9",
       {Ch('9')},
       -1,
       false},                              // secondary attributes: no sentinel
      {"\x1bP1$r0m\x1b\\", {}, -1, false},  // the status of something else
      // Longer than any key sequence: xterm's own answer is 35 bytes.
      {"\x1bP1$r2 q\x1b\\\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c"
       "0\r",
       {Ch('0'), Ch(13)},
       2,
       true},
      {"\x9b?64;1;2;6;9;15;16;17;18;21;22;28;29;42;44c"
       "x",
       {Ch('x')},
       -1,
       true},
      {"\xc2\x9b?64;1;2;6;9;15;16;17;18;21;22;28;29;42;44c", {}, -1, true},
      {"\x1b[>64;1;2;6;9;15;16;17;18;21;22;28;29;42;44c", {}, -1, false},  // no sentinel either
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Bytes));
    for (std::size_t split = 1; split <= 2; ++split) {
      KeyDecoder decoder;
      std::vector<Key> keys;
      // Whole, and byte by byte.
      for (std::size_t i = 0; i < c.Bytes.size(); i += split == 1 ? c.Bytes.size() : 1) {
        std::vector<Key> got = Feed(decoder, c.Bytes.substr(i, split == 1 ? c.Bytes.size() : 1));
        keys.insert(keys.end(), got.begin(), got.end());
      }
      EXPECT_EQ(keys, c.Keys);
      EXPECT_FALSE(decoder.Pending());
      EXPECT_EQ(decoder.Answers().CursorStyle, c.Style);
      EXPECT_EQ(decoder.Answers().DeviceAttributes, c.Attributes);
    }
  }
}

// Esc P is also Alt-P: only a DECRQSS answer's own beginning holds it back.
TEST(KeyDecoderAnswers, AltPStaysAltP) {
  const Key altP = EscAnd(AltP, 'P');
  ExpectTable({{"\x1bPx", {altP, Ch('x')}},
               {"\x1bP1x", {altP, Ch('1'), Ch('x')}},
               {"\x1bP0$x", {altP, Ch('0'), Ch('$'), Ch('x')}}});
  KeyDecoder decoder;
  EXPECT_TRUE(Feed(decoder, "\x1bP").empty());
  EXPECT_EQ(Settle(decoder), std::vector<Key>{altP});
  EXPECT_TRUE(Feed(decoder, "\x1bP1$").empty());
  EXPECT_EQ(Settle(decoder), (std::vector<Key>{altP, Ch('1'), Ch('$')}));
}

// In the keypad transmit mode the program sets, rxvt and mlterm send the
// keypad's application sequences only with Num Lock off (with it on, digits):
// then they are the PC keypad's cursor keys.  The operators stay characters.
TEST(KeyDecoderTerminals, KeypadInTransmitModeIsTheNumLockOffKeypad) {
  KeyDecoder decoder;
  decoder.SetKeypadTransmit(true);
  const Case cases[] = {
      {Ss3 + "w", {Ext(Home)}},
      {Ss3 + "x", {Ext(Up)}},
      {Ss3 + "y", {Ext(PageUp)}},
      {Ss3 + "t", {Ext(Left)}},
      {Ss3 + "v", {Ext(Right)}},
      {Ss3 + "q", {Ext(End)}},
      {Ss3 + "r", {Ext(Down)}},
      {Ss3 + "s", {Ext(PageDown)}},
      {Ss3 + "p", {Ext(Insert)}},
      {Ss3 + "n", {Ext(Delete)}},
      {Ss3 + "u", {}},
      {Ss3 + "M", {Ch(13)}},
      {Ss3 + "k", {Ch('+')}},
      {Ss3 + "o", {Ch('/')}},
      {"7", {Ch('7')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Bytes));
    KeyDecoder copy = decoder;
    EXPECT_EQ(Feed(copy, c.Bytes), c.Keys);
    EXPECT_FALSE(copy.Pending());
  }
}

KeyString Own(std::string_view bytes, TerminalKey which, std::uint8_t modifiers = NoModifier) {
  KeyString string;
  std::memcpy(string.Bytes, bytes.data(), bytes.size());
  string.Length = static_cast<std::uint8_t>(bytes.size());
  string.Which = which;
  string.Modifiers = modifiers;
  return string;
}

// The running terminal's key strings come first; whatever they do not name
// still decodes as before.
// A key string that another one begins is waited for, byte by byte, and the
// longest one that the bytes hold wins: some entries have Esc N and a
// letter, or Esc u beside Esc u CR.
TEST(KeyDecoderOwnKeyStrings, ALongerStringIsWaitedForAndTheLongestWins) {
  KeyDecoder decoder;
  ASSERT_TRUE(decoder.AddKeyString(Own("\x1bNf", TerminalKey::F7)));
  ASSERT_TRUE(decoder.AddKeyString(Own("\x1bu", TerminalKey::Home)));
  ASSERT_TRUE(decoder.AddKeyString(Own("\x1bu\r", TerminalKey::End)));
  const struct {
    std::string Bytes;
    std::vector<Key> Keys;  // from the last byte, or else from the timeout
  } cases[] = {
      {"\x1bNf", {Ext(F7)}},
      {"\x1bu\r", {Ext(End)}},
      {"\x1bu", {Ext(Home)}},
      {"\x1bux", {Ext(Home), Ch('x')}},
      {"\x1bNx", {EscAnd(AltN, 'N'), Ch('x')}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Bytes));
    KeyDecoder copy = decoder;
    for (std::size_t i = 0; i + 1 < c.Bytes.size(); ++i)
      EXPECT_TRUE(Feed(copy, c.Bytes.substr(i, 1)).empty()) << "early key at byte " << i;
    std::vector<Key> keys = Feed(copy, c.Bytes.substr(c.Bytes.size() - 1));
    if (keys.empty()) keys = Settle(copy);
    EXPECT_EQ(keys, c.Keys);
  }
}

TEST(KeyDecoderOwnKeyStrings, ComeBeforeTheBuiltInSequences) {
  KeyDecoder decoder;
  ASSERT_TRUE(decoder.AddKeyString(Own("\x1b[P", TerminalKey::Delete)));
  ASSERT_TRUE(decoder.AddKeyString(Own("\x1b[L", TerminalKey::Insert)));
  ASSERT_TRUE(
      decoder.AddKeyString(Own("\x1b"
                               "A",
                               TerminalKey::Up)));  // a VT52 arrow
  ASSERT_TRUE(decoder.AddKeyString(Own("\x1b[24~", TerminalKey::F12)));
  ASSERT_TRUE(decoder.AddKeyString(Own("\x1b[24;2~", TerminalKey::F12, ShiftHeld)));
  ASSERT_TRUE(
      decoder.AddKeyString(Own("\x9b"
                               "B",
                               TerminalKey::Down)));  // 8-bit
  EXPECT_FALSE(decoder.AddKeyString(Own("\x1b[", TerminalKey::Up)));
  EXPECT_FALSE(decoder.AddKeyString(Own("x", TerminalKey::Up)));
  EXPECT_FALSE(decoder.AddKeyString(Own("\x08", TerminalKey::Left)));  // Backspace stays Backspace
  const Case cases[] = {
      {"\x1b[P", {Ext(Delete)}},
      {"\x1b[L", {Ext(Insert)}},
      {"\x1b"
       "A",
       {Ext(Up)}},
      {"\x1b\x1b[P", {Ext(AltDelete)}},
      {"\x1b[24~", {Ext(F12)}},
      {"\x1b[24;2~", {Ext(ShiftF12)}},
      {"\x9b"
       "B",
       {Ext(Down)}},
      {"\x1b[Q", {Ext(F2)}},
      {"\x1b[3~", {Ext(Delete)}},
      {"\x1bOP", {Ext(F1)}},
      {"\x1b"
       "b",
       {EscAnd(AltB, 'b')}},
      {"\x1b[1;5D", {Ext(CtrlLeft)}},
      {"\x08", {Ch(8)}},
      {"\x1b[24", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Bytes));
    KeyDecoder copy = decoder;
    std::vector<Key> keys = Feed(copy, c.Bytes);
    const std::vector<Key> settled = Settle(copy);
    keys.insert(keys.end(), settled.begin(), settled.end());
    EXPECT_EQ(keys, c.Keys);
  }
}

}  // namespace
