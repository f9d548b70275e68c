// Terminal descriptions as infocmp shows them, for tests that check what the
// program reads from the compiled entries against the system's own tool.
#pragma once

#include <cstdio>
#include <map>
#include <optional>
#include <sstream>
#include <string>

namespace {

// Turns a terminfo string (as infocmp writes it) into its bytes.
inline std::string TerminfoBytes(const std::string& text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '^' && i + 1 < text.size()) {
      char next = text[++i];
      bytes += next == '?' ? '\x7f' : static_cast<char>(next & 0x1F);
    } else if (c == '\\' && i + 1 < text.size()) {
      char next = text[++i];
      switch (next) {
        case 'E':
        case 'e': bytes += '\x1b'; break;
        case 'n': bytes += '\n'; break;
        case 'r': bytes += '\r'; break;
        case 't': bytes += '\t'; break;
        case 'b': bytes += '\b'; break;
        case 'f': bytes += '\f'; break;
        case 's': bytes += ' '; break;
        default:
          if (next >= '0' && next <= '7') {
            int value = 0;
            for (int digits = 0; digits < 3 && i < text.size() && text[i] >= '0' && text[i] <= '7'; ++digits)
              value = value * 8 + (text[i++] - '0');
            --i;
            bytes += static_cast<char>(value == 0 ? 0x80 : value);  // \0 is terminfo's way to write NUL
          } else {
            bytes += next;  // \\ \^ \, \:
          }
      }
    } else {
      bytes += c;
    }
  }
  return bytes;
}

// The string capabilities of a terminal's entry, extended names included;
// nullopt when infocmp or the entry is missing.
inline std::optional<std::map<std::string, std::string>> StringCapabilities(const std::string& terminal) {
  std::string command = "infocmp -1 -x " + terminal + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string text;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
  if (pclose(pipe) != 0) return std::nullopt;

  std::map<std::string, std::string> capabilities;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // "\tname=value," with the value's own commas escaped.
    if (line.empty() || line[0] != '\t' || line.back() != ',') continue;
    std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    capabilities[line.substr(1, equals - 1)] = line.substr(equals + 1, line.size() - equals - 2);
  }
  return capabilities;
}

}  // namespace
