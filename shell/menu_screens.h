// The eight calculation screens, each defined in a source of its own in
// screens/, and the menu's table of them.  Each screen runs its own loop over
// the program's variables and returns when the user asks for the menu.  A
// further screen is its own source, its row here and its variables in
// ProgramVariables.  The screens include the shell's headers, and nothing of
// the shell includes a screen's: the menu reaches them through this table.
#pragma once

#include "shell/shell.h"

void FahrenheitToCelsiusScreen(ProgramVariables& variables);
void CelsiusToFahrenheitScreen(ProgramVariables& variables);
void FactorScreen(ProgramVariables& variables);
void CalculatorScreen(ProgramVariables& variables);
void PowerScreen(ProgramVariables& variables);
void CircleScreen(ProgramVariables& variables);
void HypotenuseScreen(ProgramVariables& variables);
void MissingSideScreen(ProgramVariables& variables);

// One choice of the menu: the line it shows and the screen it enters.
struct MenuScreen {
  PrintText Line;
  void (*Enter)(ProgramVariables& variables);
};

// The choices 1, 2, 3 ... in the order the menu lists and tests them.
inline constexpr MenuScreen MenuScreens[] = {
    {"<1> Fahrenheit to Celsius", FahrenheitToCelsiusScreen},
    {"<2> Celcius to Fahrenheit", CelsiusToFahrenheitScreen},
    {"<3> Find Factors of a number", FactorScreen},
    {"<4> Multiply, subtract, add, and divide numbers", CalculatorScreen},
    {"<5> Find a power of a number", PowerScreen},
    {"<6> Find the area and circumference of a circle using the diameter", CircleScreen},
    {"<7> Find the hypotenuse of a Triangle using Pythagoras' Theorem", HypotenuseScreen},
    {"<8> Find a side of a Triangle using Pythagoras' Theorem", MissingSideScreen},
};
