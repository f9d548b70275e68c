// The program's entry point: the real machine, then the start-up sequence.
#include "numeric/numeric.h"
#include "platform/terminal_platform.h"

int main() { StartProgram(OpenTerminalPlatform()); }
