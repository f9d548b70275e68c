// Choice 4: multiply, subtract, divide or add two numbers in double
// precision, carrying each answer into the next calculation.
#include "shell/menu_screens.h"

namespace {

constexpr Long Multiply = 1;
constexpr Long Subtract = 2;
constexpr Long Divide = 3;
constexpr Long Add = 4;

// Every test is made whatever the earlier ones found; a code that is none of
// the four leaves CalcAnswer as it was.
void Calculate(ProgramVariables& variables) {
  if (CompareReal(variables.CalcOperation, Multiply) == Equal)
    variables.CalcAnswer = StoreRounded<Double>(Extended(variables.CalcFirst) * variables.CalcSecond);
  if (CompareReal(variables.CalcOperation, Subtract) == Equal)
    variables.CalcAnswer = StoreRounded<Double>(Extended(variables.CalcFirst) - variables.CalcSecond);
  if (CompareReal(variables.CalcOperation, Divide) == Equal)
    variables.CalcAnswer = StoreRounded<Double>(Extended(variables.CalcFirst) / variables.CalcSecond);
  if (CompareReal(variables.CalcOperation, Add) == Equal)
    variables.CalcAnswer = StoreRounded<Double>(Extended(variables.CalcFirst) + variables.CalcSecond);
}

enum class NextStep { Operation, FirstNumber, Menu };

// The continue, new or quit question after an answer, asked until it is
// answered with c, n or q in lower case.
NextStep AskContinue(ProgramVariables& variables) {
  for (;;) {
    ClearScreen();
    variables.CalcSecond = 0;
    InputStatement("(C)ontinue, (N)ew, (Q)uit", {variables.CalcChoice});
    if (StringEquals(variables.CalcChoice, "c")) return NextStep::Operation;
    // Every other answer drops the first number, also one that is asked again.
    variables.CalcFirst = 0;
    if (StringEquals(variables.CalcChoice, "n")) return NextStep::FirstNumber;
    if (StringEquals(variables.CalcChoice, "q")) return NextStep::Menu;
  }
}

}  // namespace

void CalculatorScreen(ProgramVariables& variables) {
  NextStep next = NextStep::FirstNumber;
  while (next != NextStep::Menu) {
    if (next == NextStep::FirstNumber) {
      ClearScreen();
      InputStatement("What will the first number be", {variables.CalcFirst});
      PrintString("", LineEnd);
    }
    InputStatement("<1> Multiply, <2> Subtract, <3> Divide, <4> add", {variables.CalcOperation});
    PrintString("", LineEnd);
    InputStatement("What will the second number be", {variables.CalcSecond});
    Calculate(variables);
    PrintString("", LineEnd);
    PrintString("Answer:", Joined);
    PrintDouble(variables.CalcAnswer, LineEnd);
    variables.CalcFirst = variables.CalcAnswer;
    WaitForKey();
    PrintString("", LineEnd);
    next = AskContinue(variables);
  }
}
