// The line editor as the input statement calls it.
#pragma once

#include "console/console.h"

// ReadInputLine, with the code address that the end of the input is reported
// at (error 62): the place the input statement was called from.
String ReadInputLine(const void* endOfInputAt);
// Redirected input was read by something else (a key poll): a line feed
// that comes next no longer follows the editor's carriage return.
void ForgetLineEnd();
