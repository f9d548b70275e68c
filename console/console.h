// The console as the menu shell and the screens use it: strings, printing
// and clearing, the number items, the line input statement and the key wait.
// They reach the screen and the keyboard only through these operations; the
// console's own parts are declared in the headers beside their sources.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <type_traits>

#include "numeric/numeric.h"

// ---------------------------------------------------------------------------
// Strings: up to 255 8-bit codes with an explicit length, held in place.

class String {
 public:
  static constexpr int Capacity = 255;

  constexpr String() : Bytes{} {}
  String(std::string_view text);  // cut at Capacity

  int Length() const { return Count; }
  std::uint8_t operator[](int index) const { return Bytes[index]; }
  std::string_view View() const { return {reinterpret_cast<const char*>(Bytes), static_cast<std::size_t>(Count)}; }

 private:
  // Only the first Count bytes are ever read, so a String made from a text
  // leaves the rest as they were: making one costs the text's length, not
  // the capacity.
  std::uint8_t Bytes[Capacity];
  int Count = 0;
};

// Same length and the same bytes: case-sensitive, no trimming.
bool StringEquals(std::string_view a, std::string_view b);
inline bool StringEquals(const String& a, std::string_view b) { return StringEquals(a.View(), b); }

// ---------------------------------------------------------------------------
// Screen output and clearing.

enum PrintEnd { LineEnd, Joined, NextZone };

// A text that is no string literal: a view, a String's view, a string.
template <class Other>
concept TextNotLiteral = std::is_convertible_v<const Other&, std::string_view> && !std::is_array_v<Other>;

// A text to print, and whether it is known to hold no control code (a code
// below 32, which every output has to act on): a text written in the program
// is looked at when the program is built, so that printing it needs no
// search; any other text is searched as it is printed.
class PrintText {
 public:
  template <std::size_t Size>
  consteval PrintText(const char (&text)[Size]) : Text(text), Plain(NoControlCode(Text)) {}
  template <TextNotLiteral Other>
  constexpr PrintText(const Other& text) : Text(text), Plain(false) {}
  // A text made by the program without a control code, a number's text.
  static constexpr PrintText WithoutControlCodes(std::string_view text) { return PrintText(text, true); }

  constexpr std::string_view View() const { return Text; }
  constexpr bool KnownPlain() const { return Plain; }

 private:
  constexpr PrintText(std::string_view text, bool plain) : Text(text), Plain(plain) {}
  static constexpr bool NoControlCode(std::string_view text) {
    for (const char code : text)
      if (static_cast<unsigned char>(code) < 32) return false;
    return true;
  }

  std::string_view Text;
  bool Plain;
};

// One print item: a new line first when it does not fit in the rest of the
// line (an item longer than a line starts at column 1), the text, then `end`.
// NextZone moves on to the next zone start that has a whole zone before the
// right edge, else starts a new line.
void PrintString(PrintText text, PrintEnd end);
// Blanks the whole screen (the key label line is drawn again while shown) and
// puts the cursor at row 1, column 1; writes nothing to redirected output.
void ClearScreen();

// The number text (console/number_text.h) and one blank, printed as one item by PrintString's rule.
void PrintSingle(Single value, PrintEnd end);
void PrintDouble(Double value, PrintEnd end);
void PrintLong(Long value, PrintEnd end);

// ---------------------------------------------------------------------------
// The line input statement and key polling.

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
void InputStatement(PrintText prompt, std::initializer_list<InputTarget> targets);

// The empty string, one character, or code 0 and an extended code.
String PollKey();
// Polls until a key is there and drops it.
void WaitForKey();

// ---------------------------------------------------------------------------
// The ends of the program, which the runtime defines (runtime/termination.cpp).

// Ctrl-C or Ctrl-Break during line input: "*Break*" at the cursor, then the end.
[[noreturn]] void BreakProgram();

// The normal end: choice 0 at the menu, or the end of redirected input during
// a key poll.  Prints nothing.
[[noreturn]] void EndProgram();
