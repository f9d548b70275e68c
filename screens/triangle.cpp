// Choices 7 and 8: the hypotenuse, or a missing side, of a right triangle.
// Every square and square root is taken with PowerOf; the intermediate values
// are Extended, so the squares never overflow.
#include "shell/menu_screens.h"

namespace {

constexpr Double Square = 2;
constexpr Double SquareRoot = 0.5;

bool AnotherTriangle(ProgramVariables& v) {
  InputStatement("Another calculation (type 'yes' to continue)", {v.TriangleAnswer});
  return StringEquals(v.TriangleAnswer, "yes");
}

}  // namespace

void HypotenuseScreen(ProgramVariables& v) {
  do {
    ClearScreen();
    InputStatement("One side of a Triangle", {v.TriangleFirst});
    InputStatement("Another side of a Triangle", {v.TriangleSecond});
    Extended firstSquare = PowerOf(v.TriangleFirst, Square);
    Extended secondSquare = PowerOf(v.TriangleSecond, Square);
    v.HypotenuseResult = StoreRounded<Double>(PowerOf(firstSquare + secondSquare, SquareRoot));
    PrintString("Hypotenuse is", Joined);
    PrintDouble(v.HypotenuseResult, LineEnd);
  } while (AnotherTriangle(v));
  v.TriangleFirst = 0;
  v.TriangleSecond = 0;
  v.HypotenuseResult = 0;
}

void MissingSideScreen(ProgramVariables& v) {
  do {
    ClearScreen();
    InputStatement("Hypotenuse", {v.TriangleFirst});
    InputStatement("One side of a triangle", {v.TriangleSecond});
    // A side longer than the hypotenuse makes the difference negative, and its
    // square root is an illegal function call.
    Extended hypotenuseSquare = PowerOf(v.TriangleFirst, Square);
    Extended sideSquare = PowerOf(v.TriangleSecond, Square);
    v.MissingSideResult = StoreRounded<Double>(PowerOf(hypotenuseSquare - sideSquare, SquareRoot));
    PrintString("The missing side is", Joined);
    PrintDouble(v.MissingSideResult, LineEnd);
  } while (AnotherTriangle(v));
  v.TriangleFirst = 0;
  v.TriangleSecond = 0;
}
