// Choice 3: the factors of a whole number, one per key press.
//
// Trying every number below N, one per pass, would take up to two billion
// passes for the larger Longs and never ends above 16,777,216, where a Single
// divisor stops growing.  The divisors come out in rising order from two
// passes over d = 1 .. floor(sqrt N) instead: first the small divisors d, then
// their cofactors N / d from the largest d down.  That lists exactly what the
// trial loop lists (every divisor below N, rising), with at most about
// 2 sqrt(N) steps in all and nothing stored.
#include "shell/menu_screens.h"

namespace {

constexpr Long One = 1;
constexpr Long Zero = 0;
// Below this a factor's Single text shows every digit.
constexpr Long LargestSevenDigitNumber = 9999999;

bool Divides(Long divisor, Long number) { return CompareLong(LongRemainder(number, divisor), Zero) == Equal; }

// divisor * divisor <= number, exact in Extended.
bool WithinSquareRoot(Long divisor, Long number) { return CompareReal(Extended(divisor) * divisor, number) != Greater; }

// A factor is printed as the Single trial divisor while the Single text shows
// all its digits (the two texts are then the same); a larger one, whose Single
// text would be rounded to seven digits, in the Long form.
void PrintFactor(ProgramVariables& variables, Long factor) {
  if (CompareLong(factor, LargestSevenDigitNumber) == Greater) {
    PrintLong(factor, LineEnd);
  } else {
    variables.TrialDivisor = StoreRounded<Single>(factor);
    PrintSingle(variables.TrialDivisor, LineEnd);
  }
  WaitForKey();
}

void ListFactorsBelow(ProgramVariables& variables, Long number) {
  Long d = One;
  for (; WithinSquareRoot(d, number); ++d) {
    if (Divides(d, number) && CompareLong(d, number) == Less) PrintFactor(variables, d);
  }
  // d is now floor(sqrt N) + 1.  The cofactors N / d, rising; N itself (d = 1)
  // is left to the closing sentence, and a square root is not listed twice.
  for (--d; CompareLong(d, One) == Greater; --d) {
    if (!Divides(d, number)) continue;
    Long cofactor = RealToLong(Extended(number) / d);  // exact: d divides N
    if (CompareLong(cofactor, d) == Greater) PrintFactor(variables, cofactor);
  }
}

}  // namespace

void FactorScreen(ProgramVariables& variables) {
  bool toMenu = false;
  while (!toMenu) {
    ClearScreen();
    InputStatement("What is the number you are testing (Please enter a integer above 0)", {variables.FactorNumber});
    variables.TrialDivisor = 1;
    if (CompareLong(variables.FactorNumber, One) == Less) continue;
    ListFactorsBelow(variables, variables.FactorNumber);
    PrintString("", LineEnd);
    PrintString("These are the only factors of", Joined);
    PrintLong(variables.FactorNumber, Joined);
    PrintString("plus itself", LineEnd);
    toMenu = AskAnother(variables);
    variables.TrialDivisor = 0;
    variables.FactorNumber = 0;
  }
}
