// What the program learns from TERM and the terminal's compiled description:
// the terminal's family and which of the renderer's sequences it takes (a
// dumb terminal none), its keypad modes and its key strings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/key_decoder.h"
#include "platform/terminal_screen.h"

// Where the terminal descriptions are looked for, from the environment.
struct TerminfoPlaces {
  const char* Terminfo = nullptr;      // TERMINFO
  const char* TerminfoDirs = nullptr;  // TERMINFO_DIRS, colon-separated; an empty entry is the system places
  const char* Home = nullptr;          // HOME, for ~/.terminfo
  // The system's own places, colon-separated; null: /etc/terminfo,
  // /lib/terminfo and /usr/share/terminfo.
  const char* System = nullptr;
};

// A compiled description (the terminfo binary format, with its extended
// names), read in place from its bytes.
class TerminfoEntry {
 public:
  // False when the bytes are not a description.
  bool Parse(const std::uint8_t* bytes, std::size_t size);
  // A standard string capability (its number in the format's order:
  // terminal_description.cpp names those the program reads), or an extended
  // one by name; null when absent.  Both point into the bytes.
  const char* String(int number) const;
  const char* ExtendedString(std::string_view name) const;

 private:
  const std::uint8_t* Bytes = nullptr;
  std::size_t Size = 0;
  std::size_t StringOffsets = 0, StringCount = 0, StringTable = 0, StringTableSize = 0;
  std::size_t ExtendedOffsets = 0, ExtendedStringCount = 0, ExtendedNameOffsets = 0, ExtendedNameCount = 0;
  std::size_t ExtendedTable = 0, ExtendedTableSize = 0, ExtendedNames = 0;
};

// What the program takes from the description of the running terminal.
struct TerminalDescription {
  // The renderer's sequences the description declares, in the family's
  // form; all of them, and no keypad modes, without a description.
  // PlacesCursor is false for TERM=dumb and for a TERM whose compiled
  // description is missing, has no cursor addressing (cup) or addresses the
  // cursor in another form than the ANSI CSI row ; column H.  An unset or
  // empty TERM, or a machine with no description database at all, gets the
  // benefit of the doubt.  The Linux console (TERM=linux and its variants,
  // linux-16color, ...) shapes the cursor in its own way and is never asked
  // for its cursor style.
  TerminalCapabilities Capabilities;
  // The key strings of the description that name keys of the program.
  KeyString Keys[KeyDecoder::MaxKeyStrings];
  int KeyCount = 0;
};

TerminalDescription DescribeTerminal(const char* term, const TerminfoPlaces& places);
