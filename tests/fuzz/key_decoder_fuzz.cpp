// The key decoder on any byte stream, with a timeout at any point: no crash,
// no more keys than bytes (no key invented from nothing), no character key
// with code 0, a printable byte met with nothing pending is that character,
// a timeout with nothing pending gives nothing, and nothing is left pending
// once the timeout has settled it (every byte accounted for).  The decoder
// has a terminal's key strings added, and the low bit of the first byte sets
// the keypad transmit mode.
#include <cstdint>
#include <cstring>

#include "platform/key_decoder.h"

namespace {

void AddKeyString(KeyDecoder& decoder, const char* bytes, TerminalKey which, std::uint8_t modifiers) {
  KeyString string;
  string.Length = static_cast<std::uint8_t>(std::strlen(bytes));
  std::memcpy(string.Bytes, bytes, string.Length);
  string.Which = which;
  string.Modifiers = modifiers;
  decoder.AddKeyString(string);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  KeyDecoder decoder;
  AddKeyString(decoder, "\x1b[P", TerminalKey::Delete, NoModifier);
  AddKeyString(decoder, "\x1b[3;5~", TerminalKey::Delete, CtrlHeld);
  AddKeyString(decoder,
               "\x1b"
               "A",
               TerminalKey::Up, NoModifier);
  AddKeyString(decoder,
               "\x9b"
               "B",
               TerminalKey::Down, NoModifier);
  AddKeyString(decoder, "\x1b[1;5", TerminalKey::Left, CtrlHeld);  // a prefix of longer sequences
  if (size > 0) decoder.SetKeypadTransmit((data[0] & 1) != 0);
  Key keys[KeyDecoder::MaxKeysPerCall];
  std::size_t produced = 0;
  std::size_t fed = 0;
  for (std::size_t i = 0; i < size; ++i) {
    // A byte of 0xFF followed by another marks a pause longer than the timeout.
    if (data[i] == 0xFF && i + 1 < size) {
      const bool pending = decoder.Pending();
      const int settled = decoder.Timeout(keys);
      if (!pending && settled != 0) __builtin_trap();
      produced += static_cast<std::size_t>(settled);
      ++i;
    }
    const bool fresh = !decoder.Pending();
    int count = decoder.Feed(data[i], keys);
    ++fed;
    if (count < 0 || count > KeyDecoder::MaxKeysPerCall) __builtin_trap();
    for (int k = 0; k < count; ++k) {
      if (keys[k].Kind != KeyKind::Character && keys[k].Kind != KeyKind::Extended) __builtin_trap();
      if (keys[k].Kind == KeyKind::Character && keys[k].Code == 0) __builtin_trap();
    }
    if (fresh && data[i] >= 32 && data[i] < 127 && (count != 1 || keys[0] != Key::Character(data[i]))) __builtin_trap();
    produced += static_cast<std::size_t>(count);
    if (produced > fed) __builtin_trap();
  }
  produced += static_cast<std::size_t>(decoder.Timeout(keys));
  if (produced > fed || decoder.Pending()) __builtin_trap();
  return 0;
}
