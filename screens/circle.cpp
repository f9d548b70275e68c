// Choice 6: the area and circumference of a circle from its diameter.
#include "shell/menu_screens.h"

namespace {

// The single 3.1415 widened to a double: 3.1414999961853027343750, neither pi
// nor the double nearest 3.1415.  Results carry it unchanged.
constexpr Double CircleConstant = static_cast<Double>(3.1415f);
constexpr Double Two = 2;

}  // namespace

void CircleScreen(ProgramVariables& variables) {
  bool toMenu;
  do {
    ClearScreen();
    InputStatement("Whats the circle diameter", {variables.CircleDiameter});
    // Both results are computed before either is printed, so an overflowing
    // area ends the program before the first result line.
    variables.CircleArea =
        StoreRounded<Double>(PowerOf(Extended(variables.CircleDiameter) / Two, Two) * CircleConstant);
    variables.CircleCircumference = StoreRounded<Double>(Extended(variables.CircleDiameter) * CircleConstant);
    PrintString("Area:", Joined);
    PrintDouble(variables.CircleArea, LineEnd);
    PrintString("Circumference:", Joined);
    PrintDouble(variables.CircleCircumference, LineEnd);
    toMenu = AskAnother(variables);
    variables.CircleArea = 0;
    variables.CircleCircumference = 0;
  } while (!toMenu);
}
