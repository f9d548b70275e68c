// Choice 5: a number raised to a power, in double precision.
#include "shell/menu_screens.h"

void PowerScreen(ProgramVariables& v) {
  do {
    ClearScreen();
    InputStatement("whats the number you want to change the power", {v.PowerBase});
    InputStatement("Whats the power you want it to be changed to", {v.PowerExponent});
    // " Answer:" is on the screen before the power is computed, so a fault's
    // report follows it.
    PrintString(" Answer:", Joined);
    PrintDouble(StoreRounded<Double>(PowerOf(v.PowerBase, v.PowerExponent)), LineEnd);
  } while (!AskAnother(v));
}
