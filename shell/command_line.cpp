// The command line, read as getopt_long reads it: the long options and any
// unambiguous abbreviation of them (--he, --vers), options anywhere among the
// arguments up to "--", each acted on when it is read, and no operand.  All of
// it happens before the terminal is touched, so a refused argument leaves the
// screen and the terminal settings as they were.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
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
    "Exit status: 0 once the menu has started, on each of its own ends, a\n"
    "fatal report included; the signal's when a signal or a broken pipe ends\n"
    "it; 2 for an unknown option or an operand.\n"
    "\n"
    "The keys of the line editor and the scripting notes: man quorbinette\n"
    "\n"
    "Report bugs to: " QUORB_BUG_ADDRESS "\n";

// As the GNU standards lay it out: the name and the version first (the
// version is the line's last word, for scripts), then the copyright, the
// licence and the absence of a warranty.  One line of the text a line:
// clang-format off
constexpr std::string_view VersionText =
    "quorbinette " QUORB_VERSION "\n"
    "Copyright (C) 2026 Quorbinette developers\n"
    "License MIT: <https://opensource.org/licenses/MIT>\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";
// clang-format on

constexpr int RefusedStatus = 2;
constexpr int WriteFailedStatus = 1;

// The length of the UTF-8 character at the start of `text`, 0 when the
// bytes there are none (a stray continuation byte, an overlong form, a
// surrogate, a value beyond U+10FFFF, a character cut short).
std::size_t CharacterLength(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the first continuation byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  }
  if (length == 0 || text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return 0;
  }
  return length;
}

// The argument as the message shows it: control codes as \xHH, so that
// nothing typed on the command line reaches the terminal as a control code.
// They are the C0 controls and DEL, the C1 controls U+0080..U+009F in UTF-8,
// and every byte that is no part of a UTF-8 character (a terminal in an
// 8-bit mode takes 0x9B for CSI).
std::string Shown(std::string_view argument) {
  std::string text;
  while (!argument.empty()) {
    const std::size_t length = CharacterLength(argument);
    const auto first = static_cast<unsigned char>(argument[0]);
    const bool control = length == 0 || (length == 1 && (first < 0x20 || first == 0x7F)) ||
                         (length == 2 && first == 0xC2 && static_cast<unsigned char>(argument[1]) < 0xA0);
    const std::size_t taken = std::max<std::size_t>(length, 1);
    if (control) {
      for (std::size_t i = 0; i < taken; ++i) {
        char escaped[5];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(argument[i]));
        text += escaped;
      }
    } else {
      text += argument.substr(0, taken);
    }
    argument.remove_prefix(taken);
  }
  return text;
}

// Standard output that cannot take the text is a failure, not a success.
int Answer(std::string_view text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0) return 0;
  std::fprintf(stderr, "quorbinette: write error: %s\n", std::strerror(errno));
  return WriteFailedStatus;
}

// getopt_long's message for a refused argument, and the pointer to --help.
int Refuse(const std::string& message) {
  std::fprintf(stderr, "quorbinette: %s\nTry 'quorbinette --help' for more information.\n", message.c_str());
  return RefusedStatus;
}

struct LongOption {
  std::string_view Name;
  std::string_view Text;  // written to standard output, then the program ends
};

constexpr LongOption LongOptions[] = {{"help", HelpText}, {"version", VersionText}};

// No two options begin with the same letter, so an abbreviation names at most
// one of them and getopt_long's "ambiguous" answer never arises.
constexpr bool InitialsDiffer() {
  for (const LongOption& a : LongOptions)
    for (const LongOption& b : LongOptions)
      if (&a != &b && a.Name.front() == b.Name.front()) return false;
  return true;
}
static_assert(InitialsDiffer(), "an abbreviation would name two options: refuse it as ambiguous");

// The option that `name` names in full or abbreviates, or none.
const LongOption* Named(std::string_view name) {
  if (name.empty()) return nullptr;
  for (const LongOption& option : LongOptions)
    if (option.Name.starts_with(name)) return &option;
  return nullptr;
}

// One "--name" or "--name=value" argument: its text, or a refusal.
int AnswerLongOption(std::string_view argument) {
  const std::string_view spelled = argument.substr(2);
  const std::size_t equals = spelled.find('=');
  const LongOption* option = Named(spelled.substr(0, equals));
  if (option == nullptr) return Refuse("unrecognized option '" + Shown(argument) + "'");
  if (equals != std::string_view::npos)
    return Refuse("option '--" + std::string(option->Name) + "' doesn't allow an argument");
  return Answer(option->Text);
}

}  // namespace

std::optional<int> AnswerCommandLine(int count, const char* const* arguments) {
  bool optionsEnded = false;
  std::optional<std::string_view> firstOperand;
  for (int index = 1; index < count; ++index) {
    const std::string_view argument = arguments[index];
    const bool isOption = !optionsEnded && argument.size() > 1 && argument.front() == '-';
    if (!isOption) {
      if (!firstOperand) firstOperand = argument;
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument[1] == '-') {
      return AnswerLongOption(argument);
    } else {
      return Refuse("invalid option -- '" + Shown(argument.substr(1, 1)) + "'");
    }
  }
  if (firstOperand) return Refuse("extra operand '" + Shown(*firstOperand) + "'");
  return std::nullopt;
}
