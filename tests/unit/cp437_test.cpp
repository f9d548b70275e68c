// The code page 437 glyph table and its reverse map.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"

namespace {

// The one code point of a UTF-8 text, or -1 when the text is anything else.
long SoleCodePoint(std::string_view text) {
  if (text.empty()) return -1;
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  std::size_t length = byte(0) < 0x80 ? 1 : byte(0) < 0xE0 ? 2 : byte(0) < 0xF0 ? 3 : 4;
  if (text.size() != length) return -1;
  long value = length == 1 ? byte(0) : byte(0) & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return -1;
    value = (value << 6) | (byte(i) & 0x3F);
  }
  return value;
}

TEST(Cp437Glyphs, EveryCodeIsOneCharacterThatMapsBack) {
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    long character = SoleCodePoint(GlyphUtf8(static_cast<std::uint8_t>(code)));
    ASSERT_GE(character, 0);
    if (code == 0 || code == 255) {
      EXPECT_EQ(character, ' ');
    } else {
      EXPECT_EQ(CodeOfCharacter(static_cast<char32_t>(character)), code);
    }
  }
}

TEST(Cp437Glyphs, ControlCodesShowThePcPictures) {
  std::string pictures;
  for (int code = 1; code < 32; ++code) pictures += GlyphUtf8(static_cast<std::uint8_t>(code));
  EXPECT_EQ(pictures, "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼");
  EXPECT_EQ(GlyphUtf8(127), "⌂");
  EXPECT_EQ(GlyphUtf8(128), "Ç");
  EXPECT_EQ(GlyphUtf8(176), "░");
  EXPECT_EQ(GlyphUtf8(225), "ß");
  EXPECT_EQ(GlyphUtf8(254), "■");
}

TEST(Cp437Glyphs, ReverseMap) {
  struct Case {
    char32_t Character;
    int Code;
  };
  const Case cases[] = {
      {U'A', 'A'},
      {U' ', ' '},
      {U'~', '~'},
      {U'\u03B2', 225},  // beta
      {U'\u00DF', 225},
      {U'\u03BC', 230},
      {U'\u00B5', 230},
      {U'\u2126', 234},  // ohm sign
      {U'\u00A0', 255},
      {U'\u25BA', 16},
      {U'\u25B6', 16},
      {U'\u2302', 127},
      // No PC code: the control characters themselves, DEL, and what the set lacks.
      {U'\0', -1},
      {U'\x01', -1},
      {U'\x7f', -1},
      {U'\u20AC', -1},
      {U'\U0001F600', -1},
      {U'\uFFFD', -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CodeOfCharacter(c.Character), c.Code) << std::hex << static_cast<long>(c.Character);
}

// Debian's console-data table: one line per code, "0xNN U+XXXX U+YYYY ...",
// the first character being the glyph and the others substitutes.
TEST(Cp437Glyphs, AgreesWithTheConsoleDataTable) {
  const char* path = "/usr/share/consoletrans/cp437.sfm.gz";
#if defined(_WIN32)
  GTEST_SKIP() << path << " is read through gzip, which a Windows program cannot run";
#endif
  if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is absent (Debian package console-data)";
  FILE* pipe = popen((std::string("gzip -dc ") + path).c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string text;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
  ASSERT_EQ(pclose(pipe), 0);

  // Parse first: a character may be listed under several codes (the yen
  // sign is the glyph of 157 and a substitute for "|").
  std::vector<std::vector<char32_t>> listed(256);
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("0x", 0) != 0) continue;
    std::istringstream fields(line);
    std::string field;
    fields >> field;
    int code = std::stoi(field, nullptr, 16);
    ASSERT_TRUE(code >= 0 && code < 256) << line;
    while (fields >> field) {
      ASSERT_EQ(field.rfind("U+", 0), 0u) << line;
      listed[code].push_back(static_cast<char32_t>(std::stoul(field.substr(2), nullptr, 16)));
    }
  }
  auto lists = [&](int code, char32_t c) {
    return std::find(listed[code].begin(), listed[code].end(), c) != listed[code].end();
  };

  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    ASSERT_FALSE(listed[code].empty()) << "missing from the table";
    if (code != 0 && code != 255) {
      auto glyph = static_cast<char32_t>(SoleCodePoint(GlyphUtf8(static_cast<std::uint8_t>(code))));
      EXPECT_TRUE(lists(code, glyph));
      EXPECT_EQ(CodeOfCharacter(listed[code].front()), code);
    }
    // A substitute may be left unmapped (accented capitals for plain ones)
    // but never mapped to a code that does not list it.
    for (char32_t c : listed[code]) {
      int mapped = CodeOfCharacter(c);
      EXPECT_TRUE(mapped == -1 || lists(mapped, c))
          << std::hex << static_cast<long>(c) << " gives " << std::dec << mapped;
    }
  }
}

}  // namespace
