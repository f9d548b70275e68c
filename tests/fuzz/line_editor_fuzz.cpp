// The line editor driven by any key stream on the in-memory display: the text
// never exceeds 255 characters, and once the line is entered the display
// shows exactly that text at the line's start position, with blanks after it.
// The stream is also cut at several points, so that the screen is checked in
// the middle of editing as well as at its end.
#include <cstdint>
#include <vector>

#include "console/console.h"
#include "console/line_editor.h"
#include "console/program_end.h"
#include "tests/support/memory_platform.h"

namespace {

// The editor's keys without a character code.
constexpr std::uint8_t ExtendedKeys[] = {71, 72, 73, 75, 77, 79, 80,  81,  82,  83, 115, 116, 117, 118, 119, 132,
                                         15, 59, 60, 68, 84, 94, 104, 133, 134, 16, 30,  44,  120, 3,   114};

std::vector<Key> KeysOf(const std::uint8_t* data, std::size_t size) {
  std::vector<Key> keys;
  for (std::size_t i = 0; i < size; ++i) {
    std::uint8_t b = data[i];
    if (b >= 0xE0) {
      keys.push_back(Key::ExtendedKey(ExtendedKeys[(b - 0xE0) % sizeof ExtendedKeys]));
    } else if (b != 0 && b != 3 && b != 13) {  // no break and no Enter inside the line
      keys.push_back(Key::Character(b));
    }
  }
  return keys;
}

void CheckLine(const std::vector<Key>& keys, std::size_t count) {
  MemoryPlatform machine;
  StartConsole(machine.Get());
  for (std::size_t i = 0; i < count; ++i) machine.Keys.Press(keys[i]);
  machine.Keys.Press(Key::Character(13));
  String line = ReadInputLine(nullptr);
  if (line.Length() > String::Capacity) __builtin_trap();
  const int width = machine.Display.Width();
  for (int i = 0; i < line.Length(); ++i)
    if (machine.Display.Cell(1 + i / width, 1 + i % width) != line[i]) __builtin_trap();
  // What the text no longer covers is blank (rows 1 to 4 hold the longest line).
  for (int i = line.Length(); i < 4 * width; ++i)
    if (machine.Display.Cell(1 + i / width, 1 + i % width) != ' ') __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 600) return 0;
  std::vector<Key> keys = KeysOf(data, size);
  for (std::size_t cut = keys.size() % 7; cut < keys.size(); cut += 37) CheckLine(keys, cut);
  CheckLine(keys, keys.size());
  return 0;
}
