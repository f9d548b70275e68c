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
void Calculate(ProgramVariables& v) {
  if (CompareReal(v.CalcOperation, Multiply) == Equal)
    v.CalcAnswer = StoreRounded<Double>(Extended(v.CalcFirst) * v.CalcSecond);
  if (CompareReal(v.CalcOperation, Subtract) == Equal)
    v.CalcAnswer = StoreRounded<Double>(Extended(v.CalcFirst) - v.CalcSecond);
  if (CompareReal(v.CalcOperation, Divide) == Equal)
    v.CalcAnswer = StoreRounded<Double>(Extended(v.CalcFirst) / v.CalcSecond);
  if (CompareReal(v.CalcOperation, Add) == Equal)
    v.CalcAnswer = StoreRounded<Double>(Extended(v.CalcFirst) + v.CalcSecond);
}

enum class NextStep { Operation, FirstNumber, Menu };

// Steps 13 to 20: the continue, new or quit question, asked until it is
// answered with c, n or q in lower case.
NextStep AskContinue(ProgramVariables& v) {
  for (;;) {
    ClearScreen();
    v.CalcSecond = 0;
    InputStatement("(C)ontinue, (N)ew, (Q)uit", {v.CalcChoice});
    if (StringEquals(v.CalcChoice, "c")) return NextStep::Operation;
    // Every other answer drops the first number, also one that is asked again.
    v.CalcFirst = 0;
    if (StringEquals(v.CalcChoice, "n")) return NextStep::FirstNumber;
    if (StringEquals(v.CalcChoice, "q")) return NextStep::Menu;
  }
}

}  // namespace

void CalculatorScreen(ProgramVariables& v) {
  NextStep next = NextStep::FirstNumber;
  while (next != NextStep::Menu) {
    if (next == NextStep::FirstNumber) {
      ClearScreen();
      InputStatement("What will the first number be", {v.CalcFirst});
      PrintString("", LineEnd);
    }
    InputStatement("<1> Multiply, <2> Subtract, <3> Divide, <4> add", {v.CalcOperation});
    PrintString("", LineEnd);
    InputStatement("What will the second number be", {v.CalcSecond});
    Calculate(v);
    PrintString("", LineEnd);
    PrintString("Answer:", Joined);
    PrintDouble(v.CalcAnswer, LineEnd);
    v.CalcFirst = v.CalcAnswer;
    WaitForKey();
    PrintString("", LineEnd);
    next = AskContinue(v);
  }
}
