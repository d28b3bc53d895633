#include <windows.h>

#include <cstdio>

#include "platform/error_box.h"
#include "platform/process.h"

#ifdef QUILLORA_COVERAGE
extern "C" void __gcov_dump();
#endif

namespace quillora::platform {

void exit_process(int status) {
  std::fflush(nullptr);
  if (status == 101) show_kept_errors_without_console();
#ifdef QUILLORA_COVERAGE
  // ExitProcess skips exit()'s handlers, where a coverage build writes its counts.
  __gcov_dump();
#endif
  ExitProcess(static_cast<UINT>(status));
}

}  // namespace quillora::platform
