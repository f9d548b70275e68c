// The line editor: one typed line of up to 255 characters, edited where the
// output stands.
#pragma once

#include "console/console.h"

// Returns the finished line (0 to 255 characters).
String ReadInputLine();
// The same, with the code address that the end of the input is reported at
// (error 62): the place the input statement was called from.
String ReadInputLine(const void* endOfInputAt);
