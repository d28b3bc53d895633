#include <windows.h>

#include <cstdio>

#include "platform/error_box.h"
#include "platform/process.h"

namespace quillora::platform {

void exit_process(int status) {
  std::fflush(nullptr);
  if (status == 101) show_kept_errors_without_console();
  ExitProcess(static_cast<UINT>(status));
}

}  // namespace quillora::platform
