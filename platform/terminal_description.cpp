/*
 * Decides from TERM and the compiled terminfo descriptions whether the cursor can be placed, and
 * recognises the Linux console by name alone. TerminalCanPlaceCursor settles the plain cases
 * itself; otherwise LookUp walks the places in order, LookIn tries two file names in each, and
 * ReadDescription examines the bytes. The first description found decides, even one without cursor
 * addressing.
 */
#include "platform/terminal_description.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace {

// NoDatabase and Missing let the search go on to the next place; the other two end it.
enum class Lookup { NoDatabase, Missing, WithoutCursorAddress, WithCursorAddress };

constexpr const char* SystemPlaces[] = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};

bool IsDirectory(const char* path) {
  struct stat info {};
  return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// Reads a signed little-endian short whatever the machine's byte order: FF FF is 65535, which
// becomes -1, an absent string.
int Short(const unsigned char* bytes) {
  const int value = bytes[0] | (bytes[1] << 8);
  return value >= 0x8000 ? value - 0x10000 : value;
}

// A compiled description: a header of six little-endian shorts (magic, the
// sizes of the names, booleans, numbers, string offsets and string table),
// the names, the booleans padded to an even offset, the numbers (2 bytes
// each, 4 in the 32-bit format), then the string offsets, where -1 or -2
// means absent.  Cursor addressing is string number 10.
Lookup ReadDescription(const char* path) {
  const int file = open(path, O_RDONLY | O_CLOEXEC);
  if (file < 0) return Lookup::Missing;
  unsigned char bytes[4096];
  ssize_t length = 0;
  for (;;) {
    length = read(file, bytes, sizeof bytes);
    if (length >= 0 || errno != EINTR) break;
  }
  close(file);
  // Shorter than the header; a failed read, with length -1, ends here too.
  if (length < 12) return Lookup::WithoutCursorAddress;
  const int magic = Short(bytes);
  if (magic != 0432 && magic != 01036) return Lookup::WithoutCursorAddress;
  const int numberSize = magic == 01036 ? 4 : 2;
  const int names = Short(bytes + 2), booleans = Short(bytes + 4), numbers = Short(bytes + 6), strings = Short(bytes + 8);
  // String number 10 exists only if the table has at least 11 offsets.
  if (names < 0 || booleans < 0 || numbers < 0 || strings <= 10) return Lookup::WithoutCursorAddress;
  int offset = 12 + names + booleans;
  // With 30 bytes of names and 21 booleans, 12 + 30 + 21 = 63 is padded to 64; 15 two-byte numbers
  // and ten skipped offsets then give 64 + 30 + 20 = 114.
  offset += offset % 2;
  offset += numbers * numberSize + 10 * 2;
  // Keeps the two-byte read below within the bytes that were really read.
  if (offset + 2 > length) return Lookup::WithoutCursorAddress;
  return Short(bytes + offset) >= 0 ? Lookup::WithCursorAddress : Lookup::WithoutCursorAddress;
}

// One place: the description under its first letter, or under that letter's
// hexadecimal code as some systems lay it out.
Lookup LookIn(std::string_view place, const char* term, bool& databaseSeen) {
  char path[4096];
  const auto placeLength = static_cast<int>(place.size());
  // The precision is needed because a place cut out of TERMINFO_DIRS does not end in a null byte.
  std::snprintf(path, sizeof path, "%.*s", placeLength, place.data());
  if (!IsDirectory(path)) return Lookup::NoDatabase;
  databaseSeen = true;
  std::snprintf(path, sizeof path, "%.*s/%c/%s", placeLength, place.data(), term[0], term);
  Lookup found = ReadDescription(path);
  if (found != Lookup::Missing) return found;
  // For xterm the first try is x/xterm and this one 78/xterm. The cast keeps a byte above 127 from
  // being widened to a negative int and printed as eight digits.
  std::snprintf(path, sizeof path, "%.*s/%02x/%s", placeLength, place.data(), static_cast<unsigned char>(term[0]), term);
  return ReadDescription(path);
}

Lookup LookUp(const char* term, const TerminfoPlaces& places) {
  bool databaseSeen = false;
  auto tryPlace = [&](std::string_view place) {
    return place.empty() ? Lookup::NoDatabase : LookIn(place, term, databaseSeen);
  };
  auto trySystem = [&] {
    for (const char* place : SystemPlaces) {
      const Lookup found = tryPlace(place);
      if (found == Lookup::WithCursorAddress || found == Lookup::WithoutCursorAddress) return found;
    }
    // Says Missing even when no system directory exists; databaseSeen, set by LookIn and not
    // reset, lets the end of LookUp tell the two apart.
    return Lookup::Missing;
  };
  auto known = [](Lookup found) { return found == Lookup::WithCursorAddress || found == Lookup::WithoutCursorAddress; };

  if (places.Terminfo) {
    if (const Lookup found = tryPlace(places.Terminfo); known(found)) return found;
  }
  if (places.Home) {
    char home[4096];
    std::snprintf(home, sizeof home, "%s/.terminfo", places.Home);
    if (const Lookup found = tryPlace(home); known(found)) return found;
  }
  if (places.TerminfoDirs) {
    std::string_view dirs = places.TerminfoDirs;
    for (;;) {
      const std::size_t colon = dirs.find(':');
      // Without a colon this takes the whole rest. "/a::/b" gives /a, then an empty entry for the
      // system places, then /b.
      const std::string_view place = dirs.substr(0, colon);
      const Lookup found = place.empty() ? trySystem() : tryPlace(place);
      if (known(found)) return found;
      if (colon == std::string_view::npos) break;
      dirs.remove_prefix(colon + 1);
    }
  }
  if (const Lookup found = trySystem(); known(found)) return found;
  return databaseSeen ? Lookup::Missing : Lookup::NoDatabase;
}

}  // namespace

bool TerminalCanPlaceCursor(const char* term, const TerminfoPlaces& places) {
  // Also guarantees a first character for the tests and paths below.
  if (term == nullptr || term[0] == '\0') return true;
  const std::string_view name = term;
  if (name == "dumb") return false;
  // A name that is not a plain file name names no description.
  if (name.find('/') != std::string_view::npos || name[0] == '.') return false;
  switch (LookUp(term, places)) {
    case Lookup::WithCursorAddress:
    case Lookup::NoDatabase: return true;
    case Lookup::Missing:
    case Lookup::WithoutCursorAddress: return false;
  }
  return false;
}

TerminalKind TerminalKindOf(const char* term) {
  if (term == nullptr) return TerminalKind::Standard;
  const std::string_view name = term;
  // The hyphen is part of the prefix, so linux-16color matches but a longer word that merely
  // begins with linux does not.
  return name == "linux" || name.starts_with("linux-") ? TerminalKind::LinuxConsole : TerminalKind::Standard;
}
