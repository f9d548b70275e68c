// The program's entry point: arguments are answered without touching the
// terminal; with none (or only "--"), the real machine and the start-up
// sequence, which runs the menu shell.
#include <optional>

#include "platform/platform.h"
#include "runtime/runtime.h"
#include "shell/shell.h"

int main(int argc, char** argv) {
  if (const std::optional<int> status = AnswerCommandLine(argc, argv)) return *status;
  StartProgram(OpenPlatform(), RunMenuShell);
}
