// The menu shell: the main menu, its dispatch and the shared closing question.
#include "screens/screens.h"
#include "shell/shell.h"

namespace {

void DrawMenu() {
  PrintString("                        Quorbinette V1.02", LineEnd);
  PrintString("", LineEnd);
  PrintString("<1> Fahrenheit to Celsius", LineEnd);
  PrintString("<2> Celcius to Fahrenheit", LineEnd);
  PrintString("<3> Find Factors of a number", LineEnd);
  PrintString("<4> Multiply, subtract, add, and divide numbers", LineEnd);
  PrintString("<5> Find a power of a number", LineEnd);
  PrintString("<6> Find the area and circumference of a circle using the diameter", LineEnd);
  PrintString("<7> Find the hypotenuse of a Triangle using Pythagoras' Theorem", LineEnd);
  PrintString("<8> Find a side of a Triangle using Pythagoras' Theorem", LineEnd);
  PrintString("<0> Quit", LineEnd);
}

using ScreenOperation = void (*)(ProgramVariables&);

// Choices 1 to 8, in the order the menu lists them.
constexpr ScreenOperation Screens[] = {
    FahrenheitToCelsiusScreen, CelsiusToFahrenheitScreen, FactorScreen, CalculatorScreen,
    PowerScreen,               CircleScreen,              HypotenuseScreen, MissingSideScreen,
};

[[noreturn]] void Farewell() {
  PrintString("Thanks for using Quorbinette, hope it helped you.", LineEnd);
  EndProgram();
}

}  // namespace

void MainMenu(ProgramVariables& v) {
  for (;;) {
    ClearScreen();
    v.MenuChoice = 0;
    DrawMenu();
    InputStatement("", {v.MenuChoice});
    // The choice is a Single compared by value, so 7.0 is choice 7 and 2.5 none.
    bool chosen = false;
    for (Long choice = 1; choice <= 8 && !chosen; ++choice) {
      if (CompareReal(v.MenuChoice, choice) == Equal) {
        Screens[choice - 1](v);
        chosen = true;
      }
    }
    if (!chosen && CompareReal(v.MenuChoice, 0) == Equal) Farewell();
  }
}

void RunMenuShell() {
  ProgramVariables variables;
  MainMenu(variables);
}

bool AskAnother(ProgramVariables& v) {
  InputStatement("Do another calculation? (Y/N)", {v.AnotherAnswer});
  return StringEquals(v.AnotherAnswer, "n") || StringEquals(v.AnotherAnswer, "N");
}
