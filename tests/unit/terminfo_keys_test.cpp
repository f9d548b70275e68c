// The key strings of the installed terminfo entries of the common terminals
// decode to the keys they name.  The strings are read from `infocmp` at test
// time, so the check follows the entries as the system has them.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/key_decoder.h"
#include "terminfo_text.h"

static void PrintTo(const Key& key, std::ostream* out) {
  *out << (key.Kind == KeyKind::Extended ? "Ext(" : "Char(") << int{key.Code} << ")";
}

namespace {

constexpr Key Ext(int code) { return Key::ExtendedKey(static_cast<std::uint8_t>(code)); }

// The PC's codes of a key: plain, with Shift, Ctrl and Alt.
struct PcKey {
  int Plain, Shifted, Control, Alternate;
};

PcKey FunctionKey(int n) {
  if (n == 11) return {133, 135, 137, 139};
  if (n == 12) return {134, 136, 138, 140};
  return {58 + n, 83 + n, 93 + n, 103 + n};
}

// How the entry numbers its function keys beyond F12.
enum class Numbering {
  XtermGroups,  // kf13.. in groups of 12: Shift, Ctrl, Ctrl-Shift, Alt, Alt-Shift
  DecKeys,      // kf13..kf20 are Shift-F3..Shift-F10, then rxvt's Shift, Ctrl, Ctrl-Shift finals
};

// The key a capability names, or nullopt for one that is none of the
// program's keys.  Held modifiers give the PC's key: Alt over Ctrl over Shift.
std::optional<Key> KeyOfCapability(const std::string& name, Numbering numbering) {
  static const std::map<std::string, Key> plain = {
      {"kcuu1", Ext(72)}, {"kcud1", Ext(80)}, {"kcub1", Ext(75)},         {"kcuf1", Ext(77)},
      {"khome", Ext(71)}, {"kend", Ext(79)},  {"kich1", Ext(82)},         {"kdch1", Ext(83)},
      {"kpp", Ext(73)},   {"knp", Ext(81)},   {"kcbt", Ext(15)},          {"kcbt2", Ext(15)},
      {"kri", Ext(72)},   {"kind", Ext(80)},  {"kbs", Key::Character(8)}, {"kent", Key::Character(13)},
  };
  if (auto found = plain.find(name); found != plain.end()) return found->second;

  // The modified keys of the extended names: kUP, kUP3 .. kUP7 and so on.
  static const std::map<std::string, PcKey> modifiable = {
      {"kUP", {72, 72, 141, 152}},  {"kDN", {80, 80, 145, 160}},  {"kLFT", {75, 75, 115, 155}},
      {"kRIT", {77, 77, 116, 157}}, {"kHOM", {71, 71, 119, 151}}, {"kEND", {79, 79, 117, 159}},
      {"kPRV", {73, 73, 132, 153}}, {"kNXT", {81, 81, 118, 161}}, {"kIC", {82, 82, 146, 162}},
      {"kDC", {83, 83, 147, 163}},
  };
  std::size_t digit = name.find_first_of("0123456789");
  if (auto found = modifiable.find(name.substr(0, digit)); found != modifiable.end()) {
    const PcKey& key = found->second;
    std::string suffix = digit == std::string::npos ? "" : name.substr(digit);
    if (suffix == "") return Ext(key.Shifted);
    if (suffix == "5" || suffix == "6") return Ext(key.Control);
    if (suffix == "3" || suffix == "4" || suffix == "7") return Ext(key.Alternate);
    return std::nullopt;
  }

  if (name.size() < 3 || name.rfind("kf", 0) != 0 || digit != 2) return std::nullopt;
  int n = std::stoi(name.substr(2));
  if (n <= 12) return Ext(FunctionKey(n).Plain);
  if (numbering == Numbering::XtermGroups) {
    const PcKey key = FunctionKey((n - 1) % 12 + 1);
    switch ((n - 1) / 12) {
      case 1: return Ext(key.Shifted);
      case 2:
      case 3: return Ext(key.Control);
      case 4:
      case 5: return Ext(key.Alternate);
      default: return std::nullopt;
    }
  }
  if (n <= 22) return Ext(FunctionKey(n - 10).Shifted);  // then rxvt's CSI 23$, 24$
  if (n <= 34) return Ext(FunctionKey(n - 22).Control);  // CSI 11^ .. 24^
  if (n <= 44) return Ext(FunctionKey(n - 32).Control);  // CSI 25^ .. 34^, 23@, 24@
  return std::nullopt;
}

struct Terminal {
  const char* Name;
  Numbering FunctionKeys;
};

void PrintTo(const Terminal& terminal, std::ostream* out) { *out << terminal.Name; }

class TerminfoKeys : public testing::TestWithParam<Terminal> {};

TEST_P(TerminfoKeys, EveryKeyStringDecodesToItsKey) {
  const Terminal& terminal = GetParam();
  std::optional<std::map<std::string, std::string>> capabilities = StringCapabilities(terminal.Name);
  if (!capabilities) GTEST_SKIP() << "no terminfo entry for " << terminal.Name << " (infocmp, ncurses-term)";
  ASSERT_TRUE(capabilities->count("kcuu1")) << "the entry could not be read";

  for (const auto& [name, value] : *capabilities) {
    std::optional<Key> expected = KeyOfCapability(name, terminal.FunctionKeys);
    if (!expected) continue;
    std::string bytes = TerminfoBytes(value);
    SCOPED_TRACE(name + "=" + value);
    KeyDecoder decoder;
    Key out[KeyDecoder::MaxKeysPerCall];
    std::vector<Key> keys;
    for (char c : bytes) {
      int count = decoder.Feed(static_cast<std::uint8_t>(c), out);
      keys.insert(keys.end(), out, out + count);
    }
    EXPECT_EQ(keys, std::vector<Key>{*expected});
    EXPECT_FALSE(decoder.Pending());
  }
}

INSTANTIATE_TEST_SUITE_P(CommonTerminals, TerminfoKeys,
                         testing::Values(Terminal{"xterm-256color", Numbering::XtermGroups},
                                         Terminal{"screen-256color", Numbering::XtermGroups},
                                         Terminal{"tmux-256color", Numbering::XtermGroups},
                                         Terminal{"rxvt-unicode-256color", Numbering::DecKeys},
                                         Terminal{"linux", Numbering::DecKeys}, Terminal{"vt220", Numbering::DecKeys}),
                         [](const testing::TestParamInfo<Terminal>& entry) {
                           std::string name = entry.param.Name;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
