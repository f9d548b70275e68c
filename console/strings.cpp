// Strings of up to 255 8-bit codes, held in place.
#include <algorithm>
#include <cstring>

#include "console/console.h"
#include "console/console_input.h"

// A text longer than Capacity is cut to its first Capacity codes, with no report to the caller.
String::String(std::string_view text) : Count(static_cast<int>(std::min<std::size_t>(text.size(), Capacity))) {
  std::memcpy(Bytes, text.data(), static_cast<std::size_t>(Count));
}

bool StringEquals(std::string_view a, std::string_view b) {
  // Sizes are compared first, so memcmp never reads past the shorter text.
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
}

String OneCharacter(std::uint8_t code) {
  const char text[] = {static_cast<char>(code)};
  // The explicit length 1 keeps code 0 as a character.
  return String(std::string_view(text, 1));
}
