// Choice 6: the area and circumference of a circle from its diameter.
#include "shell/menu_screens.h"

namespace {

// The single 3.1415 widened to a double: 3.1414999961853027343750, neither pi
// nor the double nearest 3.1415.  Results carry it unchanged.
constexpr Double CircleConstant = static_cast<Double>(3.1415f);
constexpr Double Two = 2;

}  // namespace

void CircleScreen(ProgramVariables& v) {
  bool toMenu;
  do {
    ClearScreen();
    InputStatement("Whats the circle diameter", {v.CircleDiameter});
    // Both results are computed before either is printed, so an overflowing
    // area ends the program before the first result line.
    v.CircleArea = StoreRounded<Double>(PowerOf(Extended(v.CircleDiameter) / Two, Two) * CircleConstant);
    v.CircleCircumference = StoreRounded<Double>(Extended(v.CircleDiameter) * CircleConstant);
    PrintString("Area:", Joined);
    PrintDouble(v.CircleArea, LineEnd);
    PrintString("Circumference:", Joined);
    PrintDouble(v.CircleCircumference, LineEnd);
    toMenu = AskAnother(v);
    v.CircleArea = 0;
    v.CircleCircumference = 0;
  } while (!toMenu);
}
