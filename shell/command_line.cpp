// The command line: --help and --version answered as GNU programs answer
// them, any other argument refused.  All of it happens before the terminal is
// touched, so a refused argument leaves the screen and the terminal settings
// as they were.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "shell/shell.h"

namespace {

constexpr std::string_view HelpText =
    "Usage: quorbinette [OPTION]\n"
    "A menu of eight everyday calculations in the terminal: temperatures, the\n"
    "factors of a whole number, a four-function calculator, powers, circles and\n"
    "right triangles.\n"
    "\n"
    "Started without an option, it clears the terminal and shows its menu; type\n"
    "the number of a choice and Enter.  Standard input and output may be\n"
    "redirected: keys are then read from the input, one byte each, and the\n"
    "screens are written as plain text with CR LF line ends.\n"
    "\n"
    "      --help     display this help and exit\n"
    "      --version  output version information and exit\n"
    "\n"
    "Exit status: 0 once the menu has started, whatever the end; 2 for an\n"
    "unknown argument.\n"
    "\n"
    "The keys of the line editor and the scripting notes: man quorbinette\n";

constexpr std::string_view VersionText = "quorbinette " QUORB_VERSION "\n";

constexpr int RefusedStatus = 2;
constexpr int WriteFailedStatus = 1;

// The argument as the message shows it: control codes as \xHH, so that
// nothing typed on the command line reaches the terminal as a control code.
std::string Shown(std::string_view argument) {
  std::string text;
  for (char c : argument) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 0x20 || code == 0x7F) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", code);
      text += escaped;
    } else {
      text += c;
    }
  }
  return text;
}

// Standard output that cannot take the text is a failure, not a success.
int Answer(std::string_view text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0) return 0;
  std::fprintf(stderr, "quorbinette: write error: %s\n", std::strerror(errno));
  return WriteFailedStatus;
}

}  // namespace

int AnswerCommandLine(int count, const char* const* arguments) {
  // The first argument decides, as a GNU program that acts on each option
  // when it reads it.
  const std::string_view first = count > 1 ? arguments[1] : "";
  if (first == "--help") return Answer(HelpText);
  if (first == "--version") return Answer(VersionText);
  std::fprintf(stderr, "quorbinette: unrecognized argument '%s'; try 'quorbinette --help'\n", Shown(first).c_str());
  return RefusedStatus;
}
