#include <windows.h>

#include <cstdio>

#include "platform/process.h"

namespace quillora::platform {

void exit_process(int status) {
  std::fflush(nullptr);
  ExitProcess(static_cast<UINT>(status));
}

}  // namespace quillora::platform
