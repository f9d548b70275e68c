// The PC character set as Unicode.  The screen shows every code as a glyph,
// so codes 1..31 and 127 are the PC's pictures (smileys, card suits, arrows),
// not the control characters that ordinary conversion tables give them.
#include "platform/cp437.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace {

// The glyph of each code.  0 and 255 show as a blank.
// Laid out by hand: sixteen glyphs to a line, as the code page is laid out.
// clang-format off
constexpr char32_t GlyphOfCode[256] = {
    // 0..31: the PC's pictures for the control codes.
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
    // 32..126: ASCII; 127 the house.
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'⌂',
    // 128..175: accented letters, currency, punctuation.
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    // 176..223: shades, box drawing, blocks.
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    // 224..255: Greek letters and mathematics; 255 a blank.
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U' ',
};
// clang-format on

struct CharacterCode {
  char32_t Character;
  int Code;
};

// Characters that are drawn the same as a glyph above, so that typing them
// gives that code: the other arrowheads and the diamond, Greek beta for the
// sharp s, Greek mu for the micro sign, the ohm and angstrom signs, and the
// no-break space for the blank of 255.
constexpr CharacterCode Aliases[] = {
    {U'\u25C6', 4},   {U'\u25B6', 16},  {U'\u25C0', 17},  {U'\u212B', 143},
    {U'\u03B2', 225}, {U'\u03BC', 230}, {U'\u2126', 234}, {U'\u00A0', 255},
};

constexpr std::size_t ReverseSize = 256 - 2 + std::size(Aliases);

// Every glyph but the two blanks, and the aliases, sorted by character for a
// binary search.
constexpr std::array<CharacterCode, ReverseSize> MakeReverseTable() {
  std::array<CharacterCode, ReverseSize> table{};
  std::size_t next = 0;
  for (int code = 1; code < 255; ++code) table[next++] = {GlyphOfCode[code], code};
  for (const CharacterCode& alias : Aliases) table[next++] = alias;
  std::sort(table.begin(), table.end(),
            [](const CharacterCode& left, const CharacterCode& right) { return left.Character < right.Character; });
  return table;
}

constexpr std::array<CharacterCode, ReverseSize> ReverseTable = MakeReverseTable();

constexpr bool EveryCharacterOnce() {
  for (std::size_t i = 1; i < ReverseTable.size(); ++i)
    if (ReverseTable[i - 1].Character == ReverseTable[i].Character) return false;
  return true;
}
static_assert(EveryCharacterOnce(), "two codes share a glyph");

struct Utf8Text {
  char Bytes[4];
  std::size_t Length;
};

constexpr Utf8Text EncodeUtf8(char32_t character) {
  Utf8Text text{};
  if (character < 0x80) {
    text.Bytes[0] = static_cast<char>(character);
    text.Length = 1;
  } else if (character < 0x800) {
    text.Bytes[0] = static_cast<char>(0xC0 | (character >> 6));
    text.Bytes[1] = static_cast<char>(0x80 | (character & 0x3F));
    text.Length = 2;
  } else {
    // Every glyph lies in the Basic Multilingual Plane.
    text.Bytes[0] = static_cast<char>(0xE0 | (character >> 12));
    text.Bytes[1] = static_cast<char>(0x80 | ((character >> 6) & 0x3F));
    text.Bytes[2] = static_cast<char>(0x80 | (character & 0x3F));
    text.Length = 3;
  }
  return text;
}

constexpr std::array<Utf8Text, 256> MakeUtf8Table() {
  std::array<Utf8Text, 256> table{};
  for (std::size_t code = 0; code < 256; ++code) table[code] = EncodeUtf8(GlyphOfCode[code]);
  return table;
}

constexpr std::array<Utf8Text, 256> Utf8OfCode = MakeUtf8Table();

}  // namespace

std::string_view GlyphUtf8(std::uint8_t code) {
  const Utf8Text& text = Utf8OfCode[code];
  return {text.Bytes, text.Length};
}

int CodeOfCharacter(char32_t character) {
  if (character >= 32 && character <= 126) return static_cast<int>(character);
  auto found = std::lower_bound(ReverseTable.begin(), ReverseTable.end(), character,
                                [](const CharacterCode& entry, char32_t wanted) { return entry.Character < wanted; });
  if (found == ReverseTable.end() || found->Character != character) return -1;
  return found->Code;
}
