// Display scaling calls that Windows gained after the oldest version the image declares
// (GetDpiForWindow, AdjustWindowRectExForDpi: Windows 10 version 1607; GetDpiForMonitor:
// Windows 8.1). They are looked up at run time: imported, a missing one would stop the loader
// with a dialog before the program could report anything. Where a call is missing, the
// system-wide scale stands in. Internal to src/shell/win.
#pragma once

#include <windows.h>

namespace quillora::shell::win {

// The window's DPI; the system's when the window has none or the call is missing.
UINT window_dpi(HWND window);
// The frame rectangle for `client` at `dpi`, as AdjustWindowRectExForDpi computes it.
void frame_for_client(RECT& client, DWORD style, bool menu, DWORD ex_style, UINT dpi);
// The monitor's effective DPI; the system's when the call is missing or fails.
UINT monitor_dpi(HMONITOR monitor);

}  // namespace quillora::shell::win
