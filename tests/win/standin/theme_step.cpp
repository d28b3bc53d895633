/*
 * Writes the light or dark value to the user's registry, broadcasts the settings change and then
 * records one event with the step, the value and the registry status.
 */
#include "theme_step.h"

#include <windows.h>

#include "call_args.h"
#include "record.h"

namespace standin {

void change_apps_theme(const std::string& step, bool light) {
  CallArgs done;
  done.add_utf8("step", step);
  done.add_number("apps_use_light_theme", light ? 1 : 0);
  HKEY key = nullptr;
  LSTATUS status = RegCreateKeyExW(
      HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize", 0,
      nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
  if (status == ERROR_SUCCESS) {
    const DWORD value = light ? 1 : 0;
    status = RegSetValueExW(key, L"AppsUseLightTheme", 0, REG_DWORD,
                            reinterpret_cast<const BYTE*>(&value), sizeof(value));
    RegCloseKey(key);
  }
  done.add_number("registry_status", status);
  DWORD_PTR answer = 0;
  // Sent after the write, so a window that reads the value while handling the message finds the
  // new one. A failed write is broadcast as well.
  SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0,
                      reinterpret_cast<LPARAM>(L"ImmersiveColorSet"), SMTO_ABORTIFHUNG, 5000,
                      &answer);
  record_event("theme_changed", done);
}

}  // namespace standin
