// The user switching applications between light and dark while the program runs, as the
// Settings app does it: the value AppsUseLightTheme under the user's Personalize key, then
// WM_SETTINGCHANGE naming "ImmersiveColorSet" sent to every top-level window.
#pragma once

#include <string>

namespace standin {

// Writes the setting (light: 1, dark: 0) and broadcasts the change; returns once every window
// has answered it (or failed to in time). The program's own window, on this thread, has
// handled the message by then.
void change_apps_theme(const std::string& step, bool light);

}  // namespace standin
