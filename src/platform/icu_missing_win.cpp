// Where icu.dll comes from, and what happens when it cannot be loaded or lacks a function.
//
// ICU is delay-loaded (see cmake/windows.cmake): the system's icu.dll is bound on the first ICU
// call. The delay-load helper would load it by its bare name, which takes a file of that name
// beside the program (a Downloads folder) before the system's; the notification hook loads it
// from the system folder only. The runtime's default reaction to a failed binding is an
// unhandled exception that ends the process with a code of its own; the failure hook turns it
// into the program's fatal report and status 101. Both run on whichever thread made the first
// ICU call.
#include <windows.h>
// windows.h first: delayimp.h relies on its types.
#include <delayimp.h>

#include <string>

#include "platform/os_error.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/thread.h"

namespace {

[[noreturn]] void report_and_exit(unsigned notification, PDelayLoadInfo info) {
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
      quillora::platform::with_os_error(what + " (ICU of Windows 10 version 1903 or later): " +
                                            quillora::platform::system_error_text(code),
                                        code));
  quillora::platform::exit_process(101);
}

FARPROC WINAPI icu_missing(unsigned notification, PDelayLoadInfo info) {
  report_and_exit(notification, info);
}

FARPROC WINAPI load_from_system_folder(unsigned notification, PDelayLoadInfo info) {
  if (notification != dliNotePreLoadLibrary) return nullptr;  // the helper's own way
  HMODULE module = LoadLibraryExW(quillora::platform::to_utf16(info->szDll).c_str(), nullptr,
                                  LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module == nullptr) {
    // Returning nothing would let the helper search by the bare name after all.
    info->dwLastError = GetLastError();
    report_and_exit(dliFailLoadLib, info);
  }
  return reinterpret_cast<FARPROC>(module);
}

}  // namespace

// Declared with C linkage by delayimp.h; the helper calls them on every binding (notification)
// and when a binding fails.
PfnDliHook __pfnDliNotifyHook2 = load_from_system_folder;
PfnDliHook __pfnDliFailureHook2 = icu_missing;
