#include "platform/posix/terminal_description.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

enum class Lookup { NoDatabase, Missing, Unreadable, Found };

constexpr const char* SystemPlaces[] = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};

// The standard string capabilities the program reads: their numbers in the
// compiled format's fixed order, under their terminfo names.
enum StringCapability : int {
  ChangeScrollRegion = 3,  // csr
  ColumnAddress = 8,       // hpa
  CursorAddress = 10,      // cup
  CursorInvisible = 13,    // civis
  CursorNormal = 16,       // cnorm
  KeyDc = 59,              // kdch1
  KeyDown = 61,            // kcud1
  KeyF1 = 66,              // kf1
  KeyF10 = 67,             // kf10
  KeyF2 = 68,              // kf2 .. kf9 follow
  KeyF3 = 69,
  KeyF4 = 70,
  KeyF5 = 71,
  KeyF6 = 72,
  KeyF7 = 73,
  KeyF8 = 74,
  KeyF9 = 75,
  KeyHome = 76,        // khome
  KeyIc = 77,          // kich1
  KeyLeft = 79,        // kcub1
  KeyNpage = 81,       // knp
  KeyPpage = 82,       // kpp
  KeyRight = 83,       // kcuf1
  KeySf = 84,          // kind: Shift-Down on xterm and its kin
  KeySr = 85,          // kri: Shift-Up
  KeyUp = 87,          // kcuu1
  KeypadLocal = 88,    // rmkx
  KeypadXmit = 89,     // smkx
  KeyBtab = 148,       // kcbt
  KeyEnd = 164,        // kend
  KeySdc = 191,        // kDC, the shifted keys up to kRIT
  KeySend = 194,       // kEND
  KeyShome = 199,      // kHOM
  KeySic = 200,        // kIC
  KeySleft = 201,      // kLFT
  KeySnext = 204,      // kNXT
  KeySprevious = 206,  // kPRV
  KeySright = 210,     // kRIT
  KeyF11 = 216,        // kf11
  KeyF12 = 217,        // kf12
};

// A compiled description is a few kilobytes; anything larger is no description.
constexpr std::size_t MaxDescriptionSize = 32768;

bool IsDirectory(const char* path) {
  struct stat info {};
  return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

int Short(const std::uint8_t* bytes) {
  const int value = bytes[0] | (bytes[1] << 8);
  return value >= 0x8000 ? value - 0x10000 : value;
}

// The description at `path`, read whole into `bytes`.  Only a regular file
// is read, and the open never waits: a FIFO or a device put in the place of
// a description must not hold up the start.
Lookup ReadFile(const char* path, std::uint8_t* bytes, std::size_t& size) {
  const int file = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (file < 0) return errno == ENOENT || errno == ENOTDIR ? Lookup::Missing : Lookup::Unreadable;
  struct stat info {};
  if (fstat(file, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(file);
    return Lookup::Unreadable;
  }
  size = 0;
  while (size < MaxDescriptionSize) {
    const ssize_t got = read(file, bytes + size, MaxDescriptionSize - size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    size += static_cast<std::size_t>(got);
  }
  close(file);
  return Lookup::Found;
}

// One place: the description under its first letter, or under that letter's
// hexadecimal code as some systems lay it out.
Lookup LookIn(std::string_view place, const char* term, bool& databaseSeen, std::uint8_t* bytes, std::size_t& size) {
  char path[4096];
  const auto placeLength = static_cast<int>(place.size());
  std::snprintf(path, sizeof path, "%.*s", placeLength, place.data());
  if (!IsDirectory(path)) return Lookup::NoDatabase;
  databaseSeen = true;
  std::snprintf(path, sizeof path, "%.*s/%c/%s", placeLength, place.data(), term[0], term);
  Lookup found = ReadFile(path, bytes, size);
  if (found != Lookup::Missing) return found;
  std::snprintf(path, sizeof path, "%.*s/%02x/%s", placeLength, place.data(), static_cast<unsigned char>(term[0]),
                term);
  return ReadFile(path, bytes, size);
}

// The places in the order the terminfo library searches them; the first
// place that has an entry of that name decides.
Lookup LookUp(const char* term, const TerminfoPlaces& places, std::uint8_t* bytes, std::size_t& size) {
  bool databaseSeen = false;
  auto known = [](Lookup found) { return found == Lookup::Found || found == Lookup::Unreadable; };
  auto tryPlace = [&](std::string_view place) {
    return place.empty() ? Lookup::NoDatabase : LookIn(place, term, databaseSeen, bytes, size);
  };
  auto trySystem = [&] {
    if (places.System == nullptr) {
      for (const char* place : SystemPlaces) {
        if (const Lookup found = tryPlace(place); known(found)) return found;
      }
      return Lookup::Missing;
    }
    for (std::string_view list = places.System;;) {
      const std::size_t colon = list.find(':');
      if (const Lookup found = tryPlace(list.substr(0, colon)); known(found)) return found;
      if (colon == std::string_view::npos) return Lookup::Missing;
      list.remove_prefix(colon + 1);
    }
  };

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

// A capability's text without its padding ($<5>, $<2*/>), which only
// delays a slow terminal.
struct Unpadded {
  char Text[64] = {};
  std::size_t Length = 0;
  bool Fits = true;
  std::string_view View() const { return {Text, Length}; }
};

Unpadded WithoutPadding(const char* text) {
  Unpadded result;
  for (const char* c = text; *c != '\0'; ++c) {
    if (c[0] == '$' && c[1] == '<') {
      const char* end = std::strchr(c, '>');
      if (end != nullptr) {
        c = end;
        continue;
      }
    }
    if (result.Length == sizeof result.Text) {
      result.Fits = false;
      break;
    }
    result.Text[result.Length++] = *c;
  }
  return result;
}

// Cursor addressing in the form the renderer sends, CSI row ; column H with
// 1-based numbers (or its HVP twin with f).
bool IsAnsiCursorAddress(const char* cup) {
  if (cup == nullptr) return false;
  const Unpadded text = WithoutPadding(cup);
  static constexpr std::string_view Forms[] = {
      "\x1b[%i%p1%d;%p2%dH", "%i\x1b[%p1%d;%p2%dH", "\x1b[%i%p1%d;%p2%df", "%i\x1b[%p1%d;%p2%df", "\x9b%i%p1%d;%p2%dH",
  };
  for (std::string_view form : Forms)
    if (text.View() == form) return true;
  return false;
}

// A fixed string (no parameters) that fits, or an empty one.
ControlString FixedString(const char* text) {
  ControlString result;
  if (text == nullptr) return result;
  const Unpadded unpadded = WithoutPadding(text);
  if (!unpadded.Fits || unpadded.Length > ControlString::Capacity ||
      unpadded.View().find('%') != std::string_view::npos)
    return result;
  std::memcpy(result.Bytes, unpadded.Text, unpadded.Length);
  result.Length = static_cast<std::uint8_t>(unpadded.Length);
  return result;
}

// The key capabilities that name keys of the program.
struct StandardKey {
  StringCapability Capability;
  TerminalKey Which;
  std::uint8_t Modifiers;
};

constexpr StandardKey StandardKeys[] = {
    {KeyUp, TerminalKey::Up, NoModifier},         {KeyDown, TerminalKey::Down, NoModifier},
    {KeyLeft, TerminalKey::Left, NoModifier},     {KeyRight, TerminalKey::Right, NoModifier},
    {KeyHome, TerminalKey::Home, NoModifier},     {KeyEnd, TerminalKey::End, NoModifier},
    {KeyIc, TerminalKey::Insert, NoModifier},     {KeyDc, TerminalKey::Delete, NoModifier},
    {KeyPpage, TerminalKey::PageUp, NoModifier},  {KeyNpage, TerminalKey::PageDown, NoModifier},
    {KeyBtab, TerminalKey::BackTab, NoModifier},  {KeySr, TerminalKey::Up, ShiftHeld},
    {KeySf, TerminalKey::Down, ShiftHeld},        {KeyF1, TerminalKey::F1, NoModifier},
    {KeyF2, TerminalKey::F2, NoModifier},         {KeyF3, TerminalKey::F3, NoModifier},
    {KeyF4, TerminalKey::F4, NoModifier},         {KeyF5, TerminalKey::F5, NoModifier},
    {KeyF6, TerminalKey::F6, NoModifier},         {KeyF7, TerminalKey::F7, NoModifier},
    {KeyF8, TerminalKey::F8, NoModifier},         {KeyF9, TerminalKey::F9, NoModifier},
    {KeyF10, TerminalKey::F10, NoModifier},       {KeyF11, TerminalKey::F11, NoModifier},
    {KeyF12, TerminalKey::F12, NoModifier},       {KeySdc, TerminalKey::Delete, ShiftHeld},
    {KeySend, TerminalKey::End, ShiftHeld},       {KeyShome, TerminalKey::Home, ShiftHeld},
    {KeySic, TerminalKey::Insert, ShiftHeld},     {KeySleft, TerminalKey::Left, ShiftHeld},
    {KeySnext, TerminalKey::PageDown, ShiftHeld}, {KeySprevious, TerminalKey::PageUp, ShiftHeld},
    {KeySright, TerminalKey::Right, ShiftHeld},
};

// The extended names of the modified cursor keys: kUP and kDN (Shift; the
// others have standard names for that), kUP3 .. kUP8 with xterm's modifier
// numbers (1 + Shift 1 + Alt 2 + Ctrl 4).
struct ExtendedKey {
  const char* Name;
  TerminalKey Which;
};

constexpr ExtendedKey ExtendedKeys[] = {
    {"kUP", TerminalKey::Up},      {"kDN", TerminalKey::Down},      {"kLFT", TerminalKey::Left},
    {"kRIT", TerminalKey::Right},  {"kHOM", TerminalKey::Home},     {"kEND", TerminalKey::End},
    {"kPRV", TerminalKey::PageUp}, {"kNXT", TerminalKey::PageDown}, {"kIC", TerminalKey::Insert},
    {"kDC", TerminalKey::Delete},
};

void AddKey(TerminalDescription& description, const char* text, TerminalKey which, std::uint8_t modifiers) {
  if (text == nullptr || description.KeyCount == KeyDecoder::MaxKeyStrings) return;
  const std::size_t length = std::strlen(text);
  if (length < 2 || length > KeyString::Capacity) return;
  KeyString& key = description.Keys[description.KeyCount++];
  std::memcpy(key.Bytes, text, length);
  key.Length = static_cast<std::uint8_t>(length);
  key.Which = which;
  key.Modifiers = modifiers;
}

void ReadKeys(const TerminfoEntry& entry, TerminalDescription& description) {
  for (const StandardKey& key : StandardKeys)
    AddKey(description, entry.String(key.Capability), key.Which, key.Modifiers);
  for (const ExtendedKey& key : ExtendedKeys) {
    if (key.Which == TerminalKey::Up || key.Which == TerminalKey::Down)
      AddKey(description, entry.ExtendedString(key.Name), key.Which, ShiftHeld);
    for (int parameter = 3; parameter <= 8; ++parameter) {
      char name[8];
      std::snprintf(name, sizeof name, "%s%d", key.Name, parameter);
      AddKey(description, entry.ExtendedString(name), key.Which, static_cast<std::uint8_t>(parameter - 1));
    }
  }
}

void ReadCapabilities(const TerminfoEntry& entry, TerminalDescription& description) {
  TerminalCapabilities& capabilities = description.Capabilities;
  capabilities.CursorVisibility = entry.String(CursorInvisible) != nullptr && entry.String(CursorNormal) != nullptr;
  capabilities.CursorStyle = entry.ExtendedString("Ss") != nullptr;
  capabilities.ColumnMove = entry.String(ColumnAddress) != nullptr;
  capabilities.ScrollRegion = entry.String(ChangeScrollRegion) != nullptr;
  const ControlString transmit = FixedString(entry.String(KeypadXmit));
  const ControlString local = FixedString(entry.String(KeypadLocal));
  // A mode that cannot be undone is not entered.
  if (transmit.Length > 0 && local.Length > 0) {
    capabilities.KeypadTransmit = transmit;
    capabilities.KeypadLocal = local;
  }
}

}  // namespace

// The layout: a header of six little-endian shorts (magic, the sizes of the
// names, booleans, numbers, string offsets and string table), the names, the
// booleans padded to an even offset, the numbers (2 bytes each, 4 in the
// 32-bit format), the string offsets (-1 or -2: absent) and the string
// table.  The extended part follows at an even offset: five shorts (the
// counts of booleans, numbers and strings, the number of items in its table
// and the table's size), the booleans padded to even, the numbers, the
// string offsets, the name offsets of all its capabilities, then the table:
// the string values, and after the last of them the names.
bool TerminfoEntry::Parse(const std::uint8_t* bytes, std::size_t size) {
  *this = TerminfoEntry{};
  if (size < 12) return false;
  const int magic = Short(bytes);
  if (magic != 0432 && magic != 01036) return false;
  const std::size_t numberSize = magic == 01036 ? 4 : 2;
  const int names = Short(bytes + 2), booleans = Short(bytes + 4), numbers = Short(bytes + 6),
            strings = Short(bytes + 8), table = Short(bytes + 10);
  if (names < 0 || booleans < 0 || numbers < 0 || strings < 0 || table < 0) return false;
  std::size_t offset = 12 + static_cast<std::size_t>(names + booleans);
  offset += offset % 2;
  offset += static_cast<std::size_t>(numbers) * numberSize;
  Bytes = bytes;
  Size = size;
  StringOffsets = offset;
  StringCount = static_cast<std::size_t>(strings);
  StringTable = offset + StringCount * 2;
  StringTableSize = static_cast<std::size_t>(table);
  if (StringTable + StringTableSize > size) {
    *this = TerminfoEntry{};
    return false;
  }

  std::size_t extended = StringTable + StringTableSize;
  extended += extended % 2;
  if (extended + 10 > size) return true;  // no extended part
  const int extendedBooleans = Short(bytes + extended), extendedNumbers = Short(bytes + extended + 2),
            extendedStrings = Short(bytes + extended + 4), extendedTable = Short(bytes + extended + 8);
  if (extendedBooleans < 0 || extendedNumbers < 0 || extendedStrings < 0 || extendedTable < 0) return true;
  std::size_t at = extended + 10 + static_cast<std::size_t>(extendedBooleans);
  at += at % 2;
  at += static_cast<std::size_t>(extendedNumbers) * numberSize;
  const std::size_t nameCount = static_cast<std::size_t>(extendedBooleans) + static_cast<std::size_t>(extendedNumbers) +
                                static_cast<std::size_t>(extendedStrings);
  const std::size_t tableStart = at + static_cast<std::size_t>(extendedStrings) * 2 + nameCount * 2;
  if (tableStart + static_cast<std::size_t>(extendedTable) > size) return true;
  ExtendedOffsets = at;
  ExtendedStringCount = static_cast<std::size_t>(extendedStrings);
  ExtendedNameOffsets = at + ExtendedStringCount * 2;
  ExtendedNameCount = nameCount;
  ExtendedTable = tableStart;
  ExtendedTableSize = static_cast<std::size_t>(extendedTable);
  // The names begin after the string value that ends last.
  for (std::size_t i = 0; i < ExtendedStringCount; ++i) {
    const int value = Short(bytes + ExtendedOffsets + 2 * i);
    if (value < 0 || static_cast<std::size_t>(value) >= ExtendedTableSize) continue;
    const void* end =
        std::memchr(bytes + ExtendedTable + value, 0, ExtendedTableSize - static_cast<std::size_t>(value));
    if (end == nullptr) continue;
    const auto next = static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - (bytes + ExtendedTable)) + 1;
    if (next > ExtendedNames) ExtendedNames = next;
  }
  return true;
}

namespace {

// The NUL-terminated text at `offset` within a table, or null.
const char* TextAt(const std::uint8_t* table, std::size_t tableSize, int offset) {
  if (offset < 0 || static_cast<std::size_t>(offset) >= tableSize) return nullptr;
  if (std::memchr(table + offset, 0, tableSize - static_cast<std::size_t>(offset)) == nullptr) return nullptr;
  return reinterpret_cast<const char*>(table + offset);
}

}  // namespace

const char* TerminfoEntry::String(int number) const {
  if (Bytes == nullptr || number < 0 || static_cast<std::size_t>(number) >= StringCount) return nullptr;
  return TextAt(Bytes + StringTable, StringTableSize,
                Short(Bytes + StringOffsets + 2 * static_cast<std::size_t>(number)));
}

const char* TerminfoEntry::ExtendedString(std::string_view name) const {
  if (Bytes == nullptr || ExtendedTable == 0) return nullptr;
  // The string capabilities' names come after those of the booleans and numbers.
  const std::size_t firstString = ExtendedNameCount - ExtendedStringCount;
  for (std::size_t i = 0; i < ExtendedStringCount; ++i) {
    const char* found = TextAt(Bytes + ExtendedTable + ExtendedNames, ExtendedTableSize - ExtendedNames,
                               Short(Bytes + ExtendedNameOffsets + 2 * (firstString + i)));
    if (found == nullptr || name != found) continue;
    return TextAt(Bytes + ExtendedTable, ExtendedTableSize, Short(Bytes + ExtendedOffsets + 2 * i));
  }
  return nullptr;
}

namespace {

// What the description of `term` declares.
TerminalDescription ReadDescription(const char* term, const TerminfoPlaces& places) {
  TerminalDescription description;
  TerminalCapabilities& capabilities = description.Capabilities;
  if (term == nullptr || term[0] == '\0') return description;
  const std::string_view name = term;
  // "dumb", and a name that is not a plain file name, name no terminal that
  // can place its cursor.
  if (name == "dumb" || name.find('/') != std::string_view::npos || name[0] == '.') {
    capabilities.PlacesCursor = false;
    return description;
  }
  static std::uint8_t bytes[MaxDescriptionSize];
  std::size_t size = 0;
  switch (LookUp(term, places, bytes, size)) {
    case Lookup::NoDatabase: return description;
    case Lookup::Missing:
    case Lookup::Unreadable: capabilities.PlacesCursor = false; return description;
    case Lookup::Found: break;
  }
  TerminfoEntry entry;
  if (!entry.Parse(bytes, size)) {
    capabilities.PlacesCursor = false;
    return description;
  }
  // The keys count whatever the output can do.
  ReadKeys(entry, description);
  capabilities.PlacesCursor = IsAnsiCursorAddress(entry.String(CursorAddress));
  if (capabilities.PlacesCursor) ReadCapabilities(entry, description);
  return description;
}

// TERM=linux and its variants (linux-16color, ...).
bool IsLinuxConsole(const char* term) {
  if (term == nullptr) return false;
  const std::string_view name = term;
  return name == "linux" || name.starts_with("linux-");
}

// What sets the families apart, in one place.  Only a terminal that parses
// control strings may be asked for its cursor style.  The Linux console
// shapes its cursor with its own sequence, which no description declares,
// and prints a stray character for the query.
void ApplyFamily(const char* term, TerminalCapabilities& capabilities) {
  capabilities.TakesStyleQuery = capabilities.CursorStyle || capabilities.CursorVisibility;
  if (!IsLinuxConsole(term)) return;
  capabilities.Shapes = LinuxConsoleCursorShapes;
  capabilities.CursorStyle = true;
  capabilities.TakesStyleQuery = false;
}

}  // namespace

TerminalDescription DescribeTerminal(const char* term, const TerminfoPlaces& places) {
  TerminalDescription description = ReadDescription(term, places);
  ApplyFamily(term, description.Capabilities);
  return description;
}
