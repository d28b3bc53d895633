#include <windows.h>

#include <mutex>
#include <string>

#include "platform/error_box.h"
#include "platform/text.h"

namespace quillora::platform {
namespace {

// A report is a line or two; the fatal one comes last, so the box shows the end of anything
// longer.
constexpr std::size_t kKeptLimit = 4096;

struct KeptErrors {
  std::mutex mutex;
  std::string text;
};

KeptErrors& kept() {
  static KeptErrors errors;
  return errors;
}

// A program started by Explorer (the Start menu, a shortcut) gets no standard handles; one
// started from a console or with redirected output has a usable handle.
bool has_standard_error() {
  HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// The caption: the program's file name without ".exe" ("Quillora").
std::wstring program_name() {
  wchar_t path[MAX_PATH];
  DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring name(path, length);
  if (auto slash = name.find_last_of(L"\\/"); slash != std::wstring::npos) {
    name.erase(0, slash + 1);
  }
  if (auto dot = name.rfind(L'.'); dot != std::wstring::npos) name.erase(dot);
  return name;
}

}  // namespace

void keep_error_text(std::string_view text) {
  auto& errors = kept();
  std::lock_guard lock(errors.mutex);
  errors.text.append(text);
  if (errors.text.size() > kKeptLimit) errors.text.erase(0, errors.text.size() - kKeptLimit);
}

void show_kept_errors_without_console() {
  if (has_standard_error()) return;
  std::string text;
  {
    auto& errors = kept();
    std::lock_guard lock(errors.mutex);
    text = errors.text;
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (text.empty()) return;
  MessageBoxW(nullptr, to_utf16(text).c_str(), program_name().c_str(),
              MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace quillora::platform
