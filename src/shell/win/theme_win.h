// The window frame follows the system's light or dark setting for applications. A Win32 frame
// is drawn dark only when the program asks for it (a DWM window attribute), at creation and
// again whenever the setting changes (WM_SETTINGCHANGE naming "ImmersiveColorSet").
// Internal to src/shell/win.
#pragma once

#include <windows.h>

#include <optional>

namespace quillora::shell::win {

// The DWM attribute that darkens a frame on Windows build `build`: 20 from build 18985 on,
// 19 on the builds before that which have it (17763, Windows 10 version 1809, and later),
// none on older ones.
std::optional<DWORD> dark_frame_attribute(DWORD build);
// The user's choice: dark applications (AppsUseLightTheme is 0). Light when unset.
bool apps_use_dark_theme();
// Whether a WM_SETTINGCHANGE's text names the colour setting.
bool names_theme_change(LPARAM setting);
// Draws `window`'s frame light or dark as the user chose, and redraws a shown frame at once.
// Does nothing where Windows cannot.
void follow_system_theme(HWND window);

}  // namespace quillora::shell::win
