// The menu shell: the main menu, drawn and dispatched from the table of
// screens, and the shared closing question.
#include <iterator>

#include "shell/menu_screens.h"
#include "shell/shell.h"

namespace {

constexpr PrintText TitleLine = "                        Quorbinette V1.02";
constexpr PrintText QuitLine = "<0> Quit";
constexpr PrintText FarewellLine = "Thanks for using Quorbinette, hope it helped you.";

// A line's choice number is its place in the table: row n shows "<n>".
constexpr bool LinesShowTheirChoices() {
  for (std::size_t i = 0; i < std::size(MenuScreens); ++i) {
    std::string_view line = MenuScreens[i].Line.View();
    if (line.size() < 3 || line[0] != '<' || line[1] != static_cast<char>('1' + i) || line[2] != '>') return false;
  }
  return true;
}
static_assert(LinesShowTheirChoices());

void DrawMenu() {
  PrintString(TitleLine, LineEnd);
  PrintString("", LineEnd);
  for (const MenuScreen& screen : MenuScreens) PrintString(screen.Line, LineEnd);
  PrintString(QuitLine, LineEnd);
}

[[noreturn]] void Farewell() {
  PrintString(FarewellLine, LineEnd);
  EndProgram();
}

}  // namespace

void MainMenu(ProgramVariables& variables) {
  constexpr auto Choices = static_cast<Long>(std::size(MenuScreens));
  for (;;) {
    ClearScreen();
    variables.MenuChoice = 0;
    DrawMenu();
    InputStatement("", {variables.MenuChoice});
    // The choice is a Single compared by value, so 7.0 is choice 7 and 2.5 none.
    bool chosen = false;
    for (Long choice = 1; choice <= Choices && !chosen; ++choice) {
      if (CompareReal(variables.MenuChoice, choice) == Equal) {
        MenuScreens[choice - 1].Enter(variables);
        chosen = true;
      }
    }
    if (!chosen && CompareReal(variables.MenuChoice, 0) == Equal) Farewell();
  }
}

void RunMenuShell() {
  ProgramVariables variables;
  MainMenu(variables);
}

bool AskAnother(ProgramVariables& variables) {
  InputStatement("Do another calculation? (Y/N)", {variables.AnotherAnswer});
  return StringEquals(variables.AnotherAnswer, "n") || StringEquals(variables.AnotherAnswer, "N");
}
