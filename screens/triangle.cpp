// Choices 7 and 8: the hypotenuse, or a missing side, of a right triangle.
// Every square and square root is taken with PowerOf; the intermediate values
// are Extended, so the squares never overflow.
#include "shell/menu_screens.h"

namespace {

constexpr Double Square = 2;
constexpr Double SquareRoot = 0.5;

bool AnotherTriangle(ProgramVariables& variables) {
  InputStatement("Another calculation (type 'yes' to continue)", {variables.TriangleAnswer});
  return StringEquals(variables.TriangleAnswer, "yes");
}

}  // namespace

void HypotenuseScreen(ProgramVariables& variables) {
  do {
    ClearScreen();
    InputStatement("One side of a Triangle", {variables.TriangleFirst});
    InputStatement("Another side of a Triangle", {variables.TriangleSecond});
    Extended firstSquare = PowerOf(variables.TriangleFirst, Square);
    Extended secondSquare = PowerOf(variables.TriangleSecond, Square);
    variables.HypotenuseResult = StoreRounded<Double>(PowerOf(firstSquare + secondSquare, SquareRoot));
    PrintString("Hypotenuse is", Joined);
    PrintDouble(variables.HypotenuseResult, LineEnd);
  } while (AnotherTriangle(variables));
  variables.TriangleFirst = 0;
  variables.TriangleSecond = 0;
  variables.HypotenuseResult = 0;
}

void MissingSideScreen(ProgramVariables& variables) {
  do {
    ClearScreen();
    InputStatement("Hypotenuse", {variables.TriangleFirst});
    InputStatement("One side of a triangle", {variables.TriangleSecond});
    // A side longer than the hypotenuse makes the difference negative, and its
    // square root is an illegal function call.
    Extended hypotenuseSquare = PowerOf(variables.TriangleFirst, Square);
    Extended sideSquare = PowerOf(variables.TriangleSecond, Square);
    variables.MissingSideResult = StoreRounded<Double>(PowerOf(hypotenuseSquare - sideSquare, SquareRoot));
    PrintString("The missing side is", Joined);
    PrintDouble(variables.MissingSideResult, LineEnd);
  } while (AnotherTriangle(variables));
  variables.TriangleFirst = 0;
  variables.TriangleSecond = 0;
}
