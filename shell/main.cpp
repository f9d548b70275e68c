// The program's entry point: the real machine, then the start-up sequence,
// which runs the menu shell.
#include "numeric/numeric.h"
#include "platform/terminal_platform.h"
#include "shell/shell.h"

int main() { StartProgram(OpenTerminalPlatform(), RunMenuShell); }
