// Names for the cases of a parameterised test that is a table of typed texts,
// so that a failure and ctest's list name the case by what was typed, not by
// its index or a dump of its bytes.
#pragma once

#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>

// `text` as a test name (letters, digits and underscores): letters and digits
// stay, the braces of a key script's "{Enter}" go, every other character is
// spelled out: "- 1.5%" is "Minus_Blank_1_Dot_5_Percent", "ab{Left}" is
// "ab_Left", a control code is its hexadecimal code ("x1B").  The empty text
// is "Empty".
inline std::string TestNameOf(std::string_view text) {
  std::string name;
  const auto separate = [&name] {
    if (!name.empty() && name.back() != '_') name += '_';
  };
  for (const char c : text) {
    const auto code = static_cast<unsigned char>(c);
    if (std::isalnum(code) != 0 && code < 0x80) {
      name += c;
      continue;
    }
    separate();
    switch (c) {
      case '{':
      case '}': continue;
      case ' ': name += "Blank"; break;
      case '.': name += "Dot"; break;
      case ',': name += "Comma"; break;
      case '-': name += "Minus"; break;
      case '+': name += "Plus"; break;
      case '%': name += "Percent"; break;
      case '&': name += "Amp"; break;
      case '#': name += "Hash"; break;
      case '!': name += "Bang"; break;
      case '"': name += "Quote"; break;
      default: {
        char hex[4];
        std::snprintf(hex, sizeof hex, "x%02X", code);
        name += hex;
      }
    }
    name += '_';
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name.empty() ? "Empty" : name;
}
