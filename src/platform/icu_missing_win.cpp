// What happens when icu.dll cannot be loaded or lacks a function.
//
// ICU is delay-loaded (see cmake/windows.cmake): the system's icu.dll is bound on the first ICU
// call. The runtime's default reaction to a failed binding is an unhandled exception that ends
// the process with a code of its own; this hook turns it into the program's fatal report and
// status 101. It runs on whichever thread made the first ICU call.
#include <windows.h>
// windows.h first: delayimp.h relies on its types.
#include <delayimp.h>

#include <string>

#include "platform/process.h"
#include "platform/text.h"
#include "platform/thread.h"

namespace {

FARPROC WINAPI icu_missing(unsigned notification, PDelayLoadInfo info) {
  std::string what;
  if (notification == dliFailLoadLib) {
    what = std::string("cannot load ") + info->szDll;
  } else {
    what = std::string("no function ") +
           (info->dlp.fImportByName ? info->dlp.szProcName : "(by ordinal)") + " in " + info->szDll;
  }
  const auto code = static_cast<std::uint32_t>(info->dwLastError);
  quillora::platform::write_fatal_report(
      quillora::platform::current_thread_name(), quillora::SourceLocation::current(),
      what + " (ICU of Windows 10 version 1903 or later): " +
          quillora::platform::system_error_text(code) + " (os error " + std::to_string(code) + ")");
  quillora::platform::exit_process(101);
}

}  // namespace

// Declared with C linkage by delayimp.h; the runtime reads it when a binding fails.
PfnDliHook __pfnDliFailureHook2 = icu_missing;
