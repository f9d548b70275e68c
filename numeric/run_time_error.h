// The run-time errors: their numbers and messages, and the one entry point
// through which the numeric model and the console report one.  The program's
// runtime (runtime/termination.cpp) defines that entry point: it ends the
// program with the one-line report, or hands the number back to an input
// statement that holds its claim (console/input_statement.h).
#pragma once

#include <string_view>

using ErrorNumber = int;
inline constexpr ErrorNumber IllegalFunctionCall = 5;
inline constexpr ErrorNumber OverflowError = 6;
inline constexpr ErrorNumber DivisionByZero = 11;
inline constexpr ErrorNumber TypeMismatch = 13;
inline constexpr ErrorNumber InputPastEndOfFile = 62;
inline constexpr ErrorNumber UnprintableError = 255;

// The message of an error number; "Unprintable error" for a number that has
// no text of its own.
std::string_view MessageText(ErrorNumber number);

// Ends the program with the one-line report, or, while an input statement
// holds its claim, hands the number to that statement.  `where` is the code
// address just after the call of the operation that failed
// (numeric/code_address.h).  Defined by the runtime.
[[noreturn]] void RaiseRunTimeError(ErrorNumber number, const void* where);
