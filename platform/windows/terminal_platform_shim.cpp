// Temporary: the entry point opens the platform by the terminal's name
// until every backend defines OpenPlatform for it.
#include "platform/terminal_platform.h"
#include "platform/windows/console_platform.h"

Platform OpenTerminalPlatform() { return OpenPlatform(); }
