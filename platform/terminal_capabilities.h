// What a terminal takes of the renderer's sequences: one value, filled once
// at start by the backend that reads the terminal's description, with all
// that differs between the families of terminals (xterm and its kin, the
// Linux console, a dumb terminal).  The renderer (terminal_screen.h) and the
// emergency restore read it and never ask which family it is.
#pragma once

#include <cstdint>
#include <string_view>

// A fixed control string (smkx, rmkx, a cursor shape).
struct ControlString {
  static constexpr int Capacity = 31;
  char Bytes[Capacity] = {};
  std::uint8_t Length = 0;
  std::string_view View() const { return {Bytes, Length}; }
};

// `text` as a control string (cut at Capacity).
constexpr ControlString ControlText(std::string_view text) {
  ControlString result;
  for (char byte : text) {
    if (result.Length == ControlString::Capacity) break;
    result.Bytes[result.Length++] = byte;
  }
  return result;
}

// How a family of terminals shapes its cursor.
struct CursorShapes {
  ControlString Underline;
  ControlString Block;
  // The shape the program found: these bytes, or, when they are empty,
  // DECSCUSR with the style the terminal reported (0, the terminal's own
  // default, without a report).
  ControlString AsFound;
};

// DECSCUSR, CSI n SP q: 4 steady underline, 2 steady block.
inline constexpr CursorShapes XtermCursorShapes = {ControlText("\x1b[4 q"), ControlText("\x1b[2 q"), {}};
// The Linux console's cursor size, CSI ? n c: 2 underline, 8 block, 0 its
// default.  It prints a stray character for DECSCUSR, and takes its own
// sequence whatever its description declares.
inline constexpr CursorShapes LinuxConsoleCursorShapes = {ControlText("\x1b[?2c"), ControlText("\x1b[?8c"),
                                                          ControlText("\x1b[?0c")};

// Which of the renderer's optional sequences the terminal takes.  Cursor
// placement (CUP), erasing (ED, EL), SGR 0, DECSC and DECRC every terminal
// that places its cursor takes; the rest only one that declares it, except
// that with no description at all the xterm set is assumed.
struct TerminalCapabilities {
  // The terminal places its cursor as the renderer does (CSI row ; column
  // H).  False: a dumb terminal, which is written text only and none of the
  // sequences below.
  bool PlacesCursor = true;
  bool CursorVisibility = true;  // DECTCEM (civis, cnorm)
  // The cursor is shaped, in the family's way (Shapes): the description
  // declares DECSCUSR (Ss), the family's own shapes need no declaration, or
  // the terminal has reported its style.
  bool CursorStyle = true;
  CursorShapes Shapes = XtermCursorShapes;
  bool ColumnMove = true;    // CHA (hpa)
  bool ScrollRegion = true;  // DECSTBM (csr)
  // The terminal parses control strings, so it may be asked for its cursor
  // style: a description with cursor styles or cursor visibility (a VT220's
  // feature, as control strings are) says so; the Linux console does not.
  bool TakesStyleQuery = true;
  // The first update asks for the cursor style (DECRQSS) and then for the
  // device attributes, whose answer every terminal gives, as a sentinel.
  bool AskCursorStyle = false;
  ControlString KeypadTransmit = {};  // smkx: with the first update and after each redraw request
  ControlString KeypadLocal = {};     // rmkx: on leaving
};
