// Choices 1 and 2: a temperature from Fahrenheit to Celsius and back, in
// single precision.
#include "shell/menu_screens.h"

namespace {

// Single constants: each enters the arithmetic with its stored value, so 1.8
// enters as 1.7999999523162842.
constexpr Single Five = 5;
constexpr Single MinusOneHundredSixty = -160;
constexpr Single Nine = 9;
constexpr Single OnePointEight = 1.8f;
constexpr Single ThirtyTwo = 32;

}  // namespace

void FahrenheitToCelsiusScreen(ProgramVariables& variables) {
  do {
    ClearScreen();
    InputStatement("What will the Fahrenheit temperature be", {variables.FahrenheitTemp});
    variables.CelsiusTemp =
        StoreRounded<Single>((Extended(variables.FahrenheitTemp) * Five + MinusOneHundredSixty) / Nine);
    PrintString("The Celsius temperature would then be:", Joined);
    PrintSingle(variables.CelsiusTemp, LineEnd);
    variables.FahrenheitTemp = 0;
    variables.CelsiusTemp = 0;
  } while (!AskAnother(variables));
}

void CelsiusToFahrenheitScreen(ProgramVariables& variables) {
  do {
    ClearScreen();
    InputStatement("What will the Celsius temperature be", {variables.CelsiusTemp});
    // Beyond about 1.89E+38 the store overflows and ends the program here,
    // before the result line.
    variables.FahrenheitTemp = StoreRounded<Single>(Extended(variables.CelsiusTemp) * OnePointEight + ThirtyTwo);
    PrintString("The Fahrenheit temperature would then be:", Joined);
    PrintSingle(variables.FahrenheitTemp, LineEnd);
    variables.FahrenheitTemp = 0;
    variables.CelsiusTemp = 0;
  } while (!AskAnother(variables));
}
