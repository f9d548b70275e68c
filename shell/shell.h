// The menu shell: the program's variables, the main menu and the closing
// question that several screens share.
#pragma once

#include <optional>

#include "console/console.h"

// Every variable of the program, in one record created at start with every
// number 0 and every string empty.  Nothing clears it as a whole.
struct ProgramVariables {
  Single MenuChoice = 0;
  Double TriangleFirst = 0;
  Double TriangleSecond = 0;
  Double HypotenuseResult = 0;
  String TriangleAnswer;
  Double MissingSideResult = 0;
  Long FactorNumber = 0;
  Single TrialDivisor = 0;
  String AnotherAnswer;
  Double CircleDiameter = 0;
  Double CircleArea = 0;
  Double CircleCircumference = 0;
  Double PowerBase = 0;
  Double PowerExponent = 0;
  Single FahrenheitTemp = 0;
  Single CelsiusTemp = 0;
  Double CalcFirst = 0;
  Single CalcOperation = 0;
  Double CalcSecond = 0;
  Double CalcAnswer = 0;
  String CalcChoice;
};

// The menu shell as start-up runs it: the program's variables, created with
// every number 0 and every string empty, and the menu over them.  Never
// returns.
[[noreturn]] void RunMenuShell();

// The menu loop; never returns (the program ends through EndProgram and the
// other ends of the program).
[[noreturn]] void MainMenu(ProgramVariables& variables);

// "Do another calculation? (Y/N)": true (back to the menu) for n and N.
bool AskAnother(ProgramVariables& variables);

// The command line, answered before the terminal is touched: --help and
// --version (or an abbreviation) write their text to standard output, an
// unknown option or an operand is refused on standard error.  Returns the
// exit status, or nothing when the menu is to start (no argument, or only
// "--").
std::optional<int> AnswerCommandLine(int count, const char* const* arguments);
