// What a terminal takes of the renderer's sequences, as its description
// declares it: filled once at start by the backend that reads the
// description, read by the renderer (terminal_screen.h) and the emergency
// restore.
#pragma once

#include <cstdint>
#include <string_view>

// The Linux console shapes its cursor with its own sequence and prints a
// stray character for the xterm one; everything else takes the xterm one.
enum class TerminalKind { Standard, LinuxConsole };

// A fixed control string of the terminal's description (smkx, rmkx).
struct ControlString {
  static constexpr int Capacity = 31;
  char Bytes[Capacity] = {};
  std::uint8_t Length = 0;
  std::string_view View() const { return {Bytes, Length}; }
};

// Which of the renderer's optional sequences the terminal takes.  Cursor
// placement (CUP), erasing (ED, EL), SGR 0, DECSC and DECRC every ANSI
// terminal takes; the rest only one that declares it, except that with no
// description at all the xterm set is assumed.
struct TerminalCapabilities {
  TerminalKind Kind = TerminalKind::Standard;
  bool CursorVisibility = true;  // DECTCEM (civis, cnorm)
  bool CursorStyle = true;       // DECSCUSR (Ss); the Linux console has its own
  bool ColumnMove = true;        // CHA (hpa)
  bool ScrollRegion = true;      // DECSTBM (csr)
  // The first update asks for the cursor style (DECRQSS) and then for the
  // device attributes, whose answer every terminal gives, as a sentinel.
  bool AskCursorStyle = false;
  ControlString KeypadTransmit = {};  // smkx: with the first update and after each redraw request
  ControlString KeypadLocal = {};     // rmkx: on leaving
};
