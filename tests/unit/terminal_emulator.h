// A terminal emulator for the terminal platform's tests: bytes in, cells,
// cursor, cursor shape and bells out.
#pragma once

#include <vterm.h>

#include <string>
#include <string_view>

class Emulator {
 public:
  Emulator(int rows, int columns) : Rows(rows), Columns(columns), Term(vterm_new(rows, columns)) {
    vterm_set_utf8(Term, 1);
    Grid = vterm_obtain_screen(Term);
    Callbacks.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
      auto* self = static_cast<Emulator*>(user);
      if (prop == VTERM_PROP_CURSORVISIBLE) self->CursorVisible = value->boolean != 0;
      if (prop == VTERM_PROP_CURSORSHAPE) self->CursorShape = value->number;
      return 1;
    };
    Callbacks.bell = [](void* user) {
      ++static_cast<Emulator*>(user)->Bells;
      return 1;
    };
    vterm_screen_set_callbacks(Grid, &Callbacks, this);
    vterm_screen_reset(Grid, 1);
  }
  ~Emulator() { vterm_free(Term); }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  void Feed(std::string_view bytes) { vterm_input_write(Term, bytes.data(), bytes.size()); }

  // The character at a 1-based cell; a never-written cell is a blank.
  char32_t Cell(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(Grid, {row - 1, column - 1}, &cell);
    return cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
  }
  // A row as text, for rows of ASCII characters.
  std::string Row(int row) const {
    std::string text;
    for (int column = 1; column <= Columns; ++column) {
      const char32_t c = Cell(row, column);
      text += c < 128 ? static_cast<char>(c) : '?';
    }
    return text;
  }
  int CursorRow() const { return Cursor().row + 1; }
  int CursorColumn() const { return Cursor().col + 1; }

  const int Rows, Columns;
  bool CursorVisible = true;
  int CursorShape = 0;  // VTERM_PROP_CURSORSHAPE_*, 0 until the program sets one
  int Bells = 0;

 private:
  VTermPos Cursor() const {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(Term), &position);
    return position;
  }

  VTerm* Term;
  VTermScreen* Grid = nullptr;
  VTermScreenCallbacks Callbacks{};
};
