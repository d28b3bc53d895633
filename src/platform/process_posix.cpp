/*
 * Flushes the C output streams first, because _exit would drop their buffered text.
 */
#include <unistd.h>

#include <cstdio>

#include "platform/process.h"

namespace quillora::platform {

void exit_process(int status) {
  std::fflush(nullptr);
  _exit(status);
}

}  // namespace quillora::platform
