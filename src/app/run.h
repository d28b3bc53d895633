// run: wires the application together and hands it to the shell.
#pragma once

#include "bridge/invocation.h"

namespace quillora::app {

// REQUIRES: called on the process's main thread. Never returns normally: the process ends
// inside the shell's event loop. Throws FatalError when start-up cannot go on.
void run();

// run() with another application command handler in place of the application's table; the
// benchmark program adds a command of its own this way.
void run_with_commands(bridge::CommandHandler commands);

}  // namespace quillora::app
