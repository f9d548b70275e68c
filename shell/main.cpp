// The program's entry point: arguments are answered without touching the
// terminal; with none, the real machine and the start-up sequence, which
// runs the menu shell.
#include "numeric/start_program.h"
#include "platform/terminal_platform.h"
#include "shell/shell.h"

int main(int argc, char** argv) {
  if (argc > 1) return AnswerCommandLine(argc, argv);
  StartProgram(OpenTerminalPlatform(), RunMenuShell);
}
