#include <windows.h>
// windows.h first: the shell's headers rely on its types.
#include <objbase.h>
#include <shellapi.h>

#include <optional>
#include <string>

#include "open/windows_quoting.h"
#include "platform/open.h"
#include "platform/text.h"

namespace quillora::platform {
namespace {

// The shell may hand the request to a COM-based handler, which needs COM on the calling thread.
// Callers run on worker threads that may or may not have it; an apartment started here is
// ended again here.
class ComForThisCall {
 public:
  ComForThisCall()
      : started_(
            SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {
  }
  ~ComForThisCall() {
    if (started_) CoUninitialize();
  }
  ComForThisCall(const ComForThisCall&) = delete;
  ComForThisCall& operator=(const ComForThisCall&) = delete;

 private:
  bool started_;
};

// No mask flags, no owner window, no verb (the file's default action), no working folder.
Result<void> shell_execute(const std::string& file, const std::optional<std::string>& parameters) {
  const std::wstring wide_file = to_utf16(file);
  const std::optional<std::wstring> wide_parameters =
      parameters ? std::optional(to_utf16(*parameters)) : std::nullopt;
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  info.lpFile = wide_file.c_str();
  info.lpParameters = wide_parameters ? wide_parameters->c_str() : nullptr;
  info.nShow = SW_SHOWNORMAL;
  ComForThisCall com;
  if (ShellExecuteExW(&info)) return {};
  const DWORD code = GetLastError();
  return make_error(shell_io_error(system_error_text(code), static_cast<long>(code)));
}

}  // namespace

Result<void> open_with_default(const std::string& target) { return shell_execute(target, {}); }

Result<void> open_with_program(const std::string& program, const std::string& target) {
  return shell_execute(program, open::quote_windows_argument(target));
}

}  // namespace quillora::platform
