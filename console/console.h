// The console layer: screen output and clearing, number text, the line input
// statement and key polling.  The shell and the screens reach the screen and
// the keyboard only through these operations.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "numeric/numeric.h"
#include "platform/platform.h"

// ---------------------------------------------------------------------------
// Strings: up to 255 8-bit codes with an explicit length, held in place.

class String {
 public:
  static constexpr int Capacity = 255;

  constexpr String() = default;
  String(std::string_view text);  // cut at Capacity

  int Length() const { return Count; }
  std::uint8_t operator[](int index) const { return Bytes[index]; }
  std::string_view View() const { return {reinterpret_cast<const char*>(Bytes), static_cast<std::size_t>(Count)}; }

 private:
  std::uint8_t Bytes[Capacity] = {};
  int Count = 0;
};

// Same length and the same bytes: case-sensitive, no trimming.
bool StringEquals(std::string_view a, std::string_view b);
inline bool StringEquals(const String& a, std::string_view b) { return StringEquals(a.View(), b); }

// ---------------------------------------------------------------------------
// Screen output and clearing.

enum PrintEnd { LineEnd, Joined, NextZone };

inline constexpr int ZoneWidth = 14;

struct ConsoleState {
  int Width = 80;   // W
  int Height = 25;  // H; the text area is rows 1..H-1
  int CursorRow = 1;
  int CursorColumn = 1;  // Width + 1: the last column was written, the wrap is pending
  int StreamColumn = 1;  // the column of redirected output
  bool Redirected = false;  // standard output is not the console
  // Redirected to a terminal that cannot place its cursor: the stream gets
  // every code as its glyph in UTF-8 and the line editor echoes as it goes.
  bool DumbTerminal = false;
  bool KeyLabelLineShown = false;
  bool Used = false;  // StartConsole has run
};

// Starts the console over the platform: W, H and the cursor from the display,
// the redirection flag from the platform.
void StartConsole(const Platform& platform);
// The console's record of the cursor, the column counters and the size.
const ConsoleState& Console();
// The platform the console was started on (a copy kept by the console).
const Platform& ConsolePlatform();

// One print item: a new line first when it does not fit in the rest of the
// line (an item longer than a line starts at column 1), the text, then `end`.
// NextZone moves on to the next zone start that has a whole zone before the
// right edge, else starts a new line.
void PrintString(std::string_view text, PrintEnd end);
// Blanks the whole screen (the key label line is drawn again while shown) and
// puts the cursor at row 1, column 1; writes nothing to redirected output.
void ClearScreen();
// Shows the function-key label line on row H, or blanks that row.
void ToggleKeyLabelLine();

// One character: a glyph at the cursor (after a pending wrap), 13 and 10 a
// line end, 7, 9, 11, 12 and 28..31 their control meanings; on redirected
// output one byte, a line end being 13 10.
void WriteChar(std::uint8_t code);
// The characters of `text` as by WriteChar, in one cell write when they fit.
void WriteText(std::string_view text);
// The same as WriteChar(13).
void NewLine();
// A new line when an item of `length` would not fit in the rest of the line.
void MakeRoom(int length);

// The line editor's access to the cursor and the cells (it shows every code
// as its glyph, with no control meaning).  MoveCursor and PutGlyph do not
// update the display: the editor calls UpdateDisplay once a change is drawn.
void MoveCursor(int row, int column);
void PutGlyph(std::uint8_t code);  // at the cursor, wrapping and scrolling like WriteChar's rule 1
void SoundBell();
void ShowInputCursor(bool insertMode);
void HideInputCursor();
// Sends what changed on the display since the last update.
void UpdateDisplay();

// The line editor's access to a dumb terminal (Console().DumbTerminal).  The
// bytes that show the line as it is edited go out with the next
// UpdateDisplay and leave the column counter alone; a dumb terminal gets no
// control byte but backspace, carriage return, line feed and the bell.
void EchoGlyph(std::uint8_t code);  // the code's glyph at the terminal's cursor
void EchoBackspace();               // one column to the left
// Back to column 1 of the row the line is on with the text before the line
// written again, or, when that text is not known, onto a fresh row.
void EchoRowStart();
// Onto a fresh row; the line is then the only text on its row.
void EchoNewRow();
// The finished line, shown already: the column counter moves on as if it had
// been written by WriteText.
void EchoLineDone(std::string_view text);

// ---------------------------------------------------------------------------
// Number text.

// The characters of a number's text, held in place and returned by value.
// The longest printed item fits: a Double in exponent form (23 characters)
// and the blank that printing appends.
struct NumberText {
  static constexpr int Capacity = 24;
  char Characters[Capacity];
  int Length = 0;
  std::string_view View() const { return {Characters, static_cast<std::size_t>(Length)}; }
};

// A sign character ("-" or a blank) and the body: up to 7 significant digits
// for a Single and 16 for a Double, fixed form while the value fits that
// precision, else exponent form with "E" (Single) or "D" (Double):
// 100 -> " 100", 0.05 -> " .05", 1E+07 as a Single -> " 1E+07", -0.5 -> "-.5".
NumberText FormatNumber(Single value);
NumberText FormatNumber(Double value);
// A Long in full: -2147483648 -> "-2147483648".
NumberText FormatNumber(Long value);

// The number text and one blank, printed as one item by PrintString's rule.
void PrintSingle(Single value, PrintEnd end);
void PrintDouble(Double value, PrintEnd end);
void PrintLong(Long value, PrintEnd end);

// ---------------------------------------------------------------------------
// The line input statement.

enum FieldType { FieldString, FieldSingle, FieldDouble, FieldLong };

struct InputTarget {
  InputTarget(String& variable) : Type(FieldString), Text(&variable) {}
  InputTarget(Single& variable) : Type(FieldSingle), SingleValue(&variable) {}
  InputTarget(Double& variable) : Type(FieldDouble), DoubleValue(&variable) {}
  InputTarget(Long& variable) : Type(FieldLong), LongValue(&variable) {}

  FieldType Type;
  union {
    String* Text;
    Single* SingleValue;
    Double* DoubleValue;
    Long* LongValue;
  };
};

// Writes the prompt and "? ", reads a line, and returns once every target
// holds its field's value; rejected lines are answered and asked again.
void InputStatement(std::string_view prompt, std::initializer_list<InputTarget> targets);

// The line editor: returns the finished line (0 to 255 characters).
String ReadInputLine();

// The value of one field, converted to its type.
struct FieldValue {
  bool Good = false;  // false: a syntax failure
  int End = 0;        // the position after the field, its blanks and suffix
  std::string_view Text;  // a string field's text, within the line
  Single SingleValue = 0;
  Double DoubleValue = 0;
  Long LongValue = 0;
};
// Conversion errors are raised with RaiseRunTimeError (claimed by the caller).
FieldValue ParseInputField(std::string_view line, int position, FieldType type);

struct ScannedNumber {
  Double Value = 0;
  bool TooLarge = false;       // too large for a Double
  bool IsIntegerText = false;  // no point, no exponent, within the Long range
  Long LongValue = 0;          // exact, when IsIntegerText
  bool Radix = false;          // a hexadecimal or octal form
  bool FitsIn16Bits = false;   // Radix forms: the digits fit 16 bits
  std::uint32_t Pattern = 0;   // Radix forms: the 32-bit pattern of the digits
  int End = 0;                 // the position after the number
};
ScannedNumber ScanNumber(std::string_view line, int position);

// ---------------------------------------------------------------------------
// Key polling.

// The empty string, one character, or code 0 and an extended code.
String PollKey();
// Polls until a key is there and drops it.
void WaitForKey();

// ---------------------------------------------------------------------------
// The ends of the program: all that the fatal report, the break and the exit
// pause (numeric/termination.cpp) take from the console.

// Whether StartConsole has run: an end before it has no screen to report on.
bool ConsoleStarted();
// Whether standard input and standard output are both the console, so that
// someone at the keyboard reads the screen: only then the exit pause waits.
bool StreamsAreTheConsole();
// The process the console was started for: its pause and its end.
Process& ConsoleProcess();

// The fatal report, "*Break*" and the exit pause: character by character to
// standard output, on the console with the display's own teletype behaviour
// (at the cursor, CR LF line ends, scrolling the whole screen).
void TeletypeText(std::string_view text);
void TeletypeLineEnd();
// Drops every key typed ahead (the break and the exit pause).
void DiscardTypedKeys();
// The exit pause's wait: one key, neither shown nor kept.
void WaitForAnyKey();
// At the end: the display's cursor at the current position, in its shape at
// start.
void RestoreCursor();
