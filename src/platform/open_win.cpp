#include <windows.h>
// windows.h first: the shell's headers rely on its types.
#include <objbase.h>
#include <shellapi.h>

#include <cwchar>
#include <optional>
#include <string>
#include <vector>

#include "platform/open.h"
#include "platform/text.h"
#include "platform/windows_quoting.h"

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

bool is_file(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool is_absolute(const std::wstring& path) {
  // "C:\..." or "\\server\...": never relative to the current folder or drive.
  return (path.size() >= 3 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/')) ||
         (path.size() >= 2 && (path[0] == L'\\' || path[0] == L'/') &&
          (path[1] == L'\\' || path[1] == L'/'));
}

bool has_extension(const std::wstring& name) {
  const auto dot = name.rfind(L'.');
  return dot != std::wstring::npos && name.find_first_of(L"\\/", dot) == std::wstring::npos;
}

bool ends_with_ignoring_case(const std::wstring& text, const wchar_t* suffix) {
  const std::size_t length = std::wcslen(suffix);
  return text.size() >= length && _wcsicmp(text.c_str() + text.size() - length, suffix) == 0;
}

std::wstring variable(const wchar_t* name) {
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return {};
  std::wstring value(size, L'\0');
  value.resize(GetEnvironmentVariableW(name, value.data(), size));
  return value;
}

std::vector<std::wstring> split(const std::wstring& list) {
  std::vector<std::wstring> parts;
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(L';', start);
    if (end == std::wstring::npos) end = list.size();
    std::wstring part = list.substr(start, end - start);
    if (part.size() >= 2 && part.front() == L'"' && part.back() == L'"') {
      part = part.substr(1, part.size() - 2);
    }
    if (!part.empty()) parts.push_back(std::move(part));
    start = end + 1;
  }
  return parts;
}

// The program registered for `name` under App Paths (the user's, then the machine's).
std::optional<std::wstring> registered_program(const std::wstring& name) {
  const std::wstring key = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + name +
                           (has_extension(name) ? L"" : L".exe");
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    DWORD size = 0;
    // RRF_RT_REG_SZ also takes REG_EXPAND_SZ values, which come back expanded.
    if (RegGetValueW(root, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, nullptr, &size) !=
            ERROR_SUCCESS ||
        size < sizeof(wchar_t)) {
      continue;
    }
    std::wstring value(size / sizeof(wchar_t), L'\0');
    if (RegGetValueW(root, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, value.data(), &size) !=
        ERROR_SUCCESS) {
      continue;
    }
    value.resize(std::wcslen(value.c_str()));
    if (value.size() >= 2 && value.front() == L'"' && value.back() == L'"') {
      value = value.substr(1, value.size() - 2);
    }
    if (is_absolute(value) && is_file(value)) return value;
  }
  return std::nullopt;
}

// The file a program's name stands for: as named when it is an absolute path, else the one
// registered under App Paths, else the first match on PATH (each folder tried with the
// extensions of PATHEXT, as the command processor does). Never a file of the current folder:
// relative names with a folder and relative PATH entries are skipped.
std::optional<std::wstring> find_program(const std::wstring& name) {
  if (is_absolute(name)) return is_file(name) ? std::optional(name) : std::nullopt;
  if (name.empty() || name.find_first_of(L"\\/:") != std::wstring::npos) return std::nullopt;
  if (auto registered = registered_program(name)) return registered;
  std::vector<std::wstring> extensions = {L""};
  if (!has_extension(name)) {
    std::wstring pathext = variable(L"PATHEXT");
    extensions = split(pathext.empty() ? L".COM;.EXE;.BAT;.CMD" : pathext);
  }
  for (std::wstring folder : split(variable(L"PATH"))) {
    if (!is_absolute(folder)) continue;
    if (folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
    for (const auto& extension : extensions) {
      if (is_file(folder + name + extension)) return folder + name + extension;
    }
  }
  return std::nullopt;
}

// No owner window, no verb (the file's default action), no working folder. The call runs on a
// worker that ends soon after (SEE_MASK_NOASYNC: the shell finishes before it returns) and
// never shows UI (SEE_MASK_FLAG_NO_UI): a target with no associated program, or any other
// failure, comes back as the call's error instead of a dialog that holds the worker.
Result<void> shell_execute(const std::string& file, const std::optional<std::string>& parameters) {
  const std::wstring wide_file = to_utf16(file);
  const std::optional<std::wstring> wide_parameters =
      parameters ? std::optional(to_utf16(*parameters)) : std::nullopt;
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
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
  // A bare name handed to the shell would be looked for in the current folder first.
  const std::optional<std::wstring> file = find_program(to_utf16(program));
  if (!file) {
    return make_error(
        shell_io_error(system_error_text(ERROR_FILE_NOT_FOUND), ERROR_FILE_NOT_FOUND));
  }
  // The one-argument quoting is the program's splitter's; a batch file gets cmd.exe's rules.
  if (ends_with_ignoring_case(*file, L".bat") || ends_with_ignoring_case(*file, L".cmd")) {
    return make_error(shell_io_error(to_utf8(*file) +
                                         " is a batch file, which is never started: cmd.exe "
                                         "would read the address with quoting rules of its own",
                                     ERROR_BAD_EXE_FORMAT));
  }
  return shell_execute(to_utf8(*file), quote_windows_argument(target));
}

}  // namespace quillora::platform
