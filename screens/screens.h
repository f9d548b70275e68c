// The eight calculation screens.  Each runs its own loop over the program's
// variables and returns when the user asks for the menu.
#pragma once

#include "shell/shell.h"

void FahrenheitToCelsiusScreen(ProgramVariables& v);
void CelsiusToFahrenheitScreen(ProgramVariables& v);
void FactorScreen(ProgramVariables& v);
void CalculatorScreen(ProgramVariables& v);
void PowerScreen(ProgramVariables& v);
void CircleScreen(ProgramVariables& v);
void HypotenuseScreen(ProgramVariables& v);
void MissingSideScreen(ProgramVariables& v);
