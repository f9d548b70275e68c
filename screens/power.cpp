// Choice 5: a number raised to a power, in double precision.
#include "shell/menu_screens.h"

void PowerScreen(ProgramVariables& variables) {
  do {
    ClearScreen();
    InputStatement("whats the number you want to change the power", {variables.PowerBase});
    InputStatement("Whats the power you want it to be changed to", {variables.PowerExponent});
    // " Answer:" is on the screen before the power is computed, so a fault's
    // report follows it.
    PrintString(" Answer:", Joined);
    PrintDouble(StoreRounded<Double>(PowerOf(variables.PowerBase, variables.PowerExponent)), LineEnd);
  } while (!AskAnother(variables));
}
