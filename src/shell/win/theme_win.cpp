/*
 * Draws a window's frame dark or light through DWM, following the user's choice for applications.
 * follow_system_theme brings together three answers: the attribute number the running build
 * understands, the DWM entry point, and the registry value. The first two are looked up once per
 * process and kept in function statics, while the registry is read again on each call that gets
 * past the guards, so a repeated call picks up a changed setting. Without an attribute, an entry
 * point or a window it returns before touching anything.
 */
#include "shell/win/theme_win.h"

#include <cwchar>

namespace quillora::shell::win {
namespace {

using SetAttributeFn = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);
using GetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);

// The real build number: GetVersionEx reports 6.2 to programs that do not declare Windows 10.
DWORD windows_build() {
  auto get = reinterpret_cast<GetVersionFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof(version);
  // A failed lookup yields build 0, which lies below both thresholds in dark_frame_attribute and
  // so ends as no attribute.
  if (get == nullptr || get(&version) != 0) return 0;
  return version.dwBuildNumber;
}

SetAttributeFn set_attribute() {
  static const SetAttributeFn function = [] {
    // The module is never freed, which keeps the cached function pointer valid.
    HMODULE dwm = LoadLibraryExW(L"dwmapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (dwm == nullptr) return SetAttributeFn{};
    return reinterpret_cast<SetAttributeFn>(
        reinterpret_cast<void*>(GetProcAddress(dwm, "DwmSetWindowAttribute")));
  }();
  return function;
}

}  // namespace

std::optional<DWORD> dark_frame_attribute(DWORD build) {
  // Newest first: 19045 gives 20, 18362 fails this test and gives 19, 17134 gives none.
  if (build >= 18985) return 20;
  if (build >= 17763) return 19;
  return std::nullopt;
}

bool apps_use_dark_theme() {
  DWORD light = 1;
  DWORD size = sizeof(light);
  LSTATUS status = RegGetValueW(
      HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
      L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size);
  return status == ERROR_SUCCESS && light == 0;
}

bool names_theme_change(LPARAM setting) {
  const auto* text = reinterpret_cast<const wchar_t*>(setting);
  return text != nullptr && std::wcscmp(text, L"ImmersiveColorSet") == 0;
}

void follow_system_theme(HWND window) {
  static const std::optional<DWORD> attribute = dark_frame_attribute(windows_build());
  auto set = set_attribute();
  if (!attribute || set == nullptr || window == nullptr) return;
  BOOL dark = apps_use_dark_theme() ? TRUE : FALSE;
  set(window, *attribute, &dark, sizeof(dark));
  // A shown frame keeps its old colours until something redraws it (the next activation or
  // resize); recalculating the frame redraws the caption now.
  if (IsWindowVisible(window)) {
    // The flags make the zero position and size ignored.
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_NOACTIVATE |
                     SWP_FRAMECHANGED);
  }
}

}  // namespace quillora::shell::win
