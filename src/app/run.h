// run: wires the application together and hands it to the shell.
#pragma once

namespace quillora::app {

// REQUIRES: called on the process's main thread. Never returns normally: the process ends
// inside the shell's event loop. Throws FatalError when start-up cannot go on.
void run();

}  // namespace quillora::app
