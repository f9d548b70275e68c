// The line editor: one typed line of up to 255 characters, edited where the
// output stands.
#pragma once

#include "console/console.h"

// Returns the finished line (0 to 255 characters).  The end of redirected
// input is reported (error 62) at `endOfInputAt`: the place the input
// statement was called from.
String ReadInputLine(const void* endOfInputAt);
