/*
 * Answers scaling questions through functions found by name at run time, with a fallback for each.
 * The two DPI queries end in the system-wide value when their function is missing or gives no
 * usable answer, so callers never receive zero. The frame calculation falls back to the older
 * call, which takes no DPI.
 */
#include "shell/win/dpi_win.h"

// windows.h first: the scaling header relies on its types.
#include <shellscalingapi.h>

namespace quillora::shell::win {
namespace {

template <typename Function>
Function look_up(const wchar_t* library, const char* name) {
  // System libraries only, never a file of the same name elsewhere.
  HMODULE module = GetModuleHandleW(library);
  // The handle is never freed here, so a function pointer taken from the module stays valid for
  // the callers that keep it.
  if (module == nullptr) module = LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using AdjustForDpiFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, MONITOR_DPI_TYPE, UINT*, UINT*);

UINT system_dpi() {
  HDC screen = GetDC(nullptr);
  int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  // Without a screen context the result is the default of 96, which means a scale of 1.
  return dpi > 0 ? static_cast<UINT>(dpi) : USER_DEFAULT_SCREEN_DPI;
}

}  // namespace

UINT window_dpi(HWND window) {
  // Looked up on the first call only; a null result is remembered too.
  static const auto get = look_up<GetDpiForWindowFn>(L"user32.dll", "GetDpiForWindow");
  UINT dpi = window != nullptr && get != nullptr ? get(window) : 0;
  return dpi != 0 ? dpi : system_dpi();
}

void frame_for_client(RECT& client, DWORD style, bool menu, DWORD ex_style, UINT dpi) {
  static const auto adjust = look_up<AdjustForDpiFn>(L"user32.dll", "AdjustWindowRectExForDpi");
  // On success `client` already holds the frame, so returning here keeps the border from being
  // added twice.
  if (adjust != nullptr && adjust(&client, style, menu ? TRUE : FALSE, ex_style, dpi)) return;
  AdjustWindowRectEx(&client, style, menu ? TRUE : FALSE, ex_style);
}

UINT monitor_dpi(HMONITOR monitor) {
  static const auto get = look_up<GetDpiForMonitorFn>(L"shcore.dll", "GetDpiForMonitor");
  UINT dpi_x = 0, dpi_y = 0;
  if (get != nullptr && SUCCEEDED(get(monitor, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y)) && dpi_x != 0) {
    return dpi_x;
  }
  return system_dpi();
}

}  // namespace quillora::shell::win
