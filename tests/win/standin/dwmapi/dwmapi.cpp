// The stand-in dwmapi.dll: records what the program asks of the desktop window manager, and
// how each window it asked about redraws its frame, one JSON object a line, to the file named
// by STANDIN_DWM_RECORD (nothing is recorded without it):
//
//   {"seq":N,"call":"DwmSetWindowAttribute","window":"0x..","class":"..","visible":true,
//    "attribute":20,"size":4,"value":1,"handling":["WM_SETTINGCHANGE"],"result":"S_OK"}
//   {"seq":N,"message":"WM_NCCALCSIZE","window":"0x..","wparam":1,"handling":[...]}
//   {"seq":N,"message":"WM_SETTINGCHANGE","window":"0x..","setting":"ImmersiveColorSet"}
//   {"seq":N,"returned":"WM_SETTINGCHANGE","window":"0x.."}
//
// "handling" names the messages of that window whose window procedure is running on this
// thread at that moment: a frame recalculation listed with WM_SETTINGCHANGE happened while the
// program answered the setting change, before the sender got its answer. Once a window's
// attribute was set, its WM_SHOWWINDOW, WM_NCCALCSIZE, WM_NCPAINT, WM_NCACTIVATE and
// WM_SETTINGCHANGE are recorded, seen through the thread's window procedure hooks.
//
// DwmSetWindowAttribute accepts every attribute and has no other effect, as Wine's own does.
// The other exports (nothing in the program calls them) answer as a desktop without
// composition would.
#include <windows.h>

#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "call_args.h"

namespace {

using standin::json_string;
using standin::to_utf8;

std::mutex lock;
HANDLE record = INVALID_HANDLE_VALUE;
bool record_opened = false;
unsigned long long sequence = 0;
std::set<HWND> windows;  // those whose attributes were set
DWORD hooked_thread = 0;
HHOOK before_hook = nullptr;
HHOOK after_hook = nullptr;

// The messages of a window being handled on the hooked thread, innermost last.
std::vector<std::pair<HWND, UINT>> handling;

std::string window_text(HWND window) {
  char text[32];
  std::snprintf(text, sizeof text, "\"0x%llx\"",
                static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)));
  return text;
}

const char* message_name(UINT message) {
  switch (message) {
    case WM_SHOWWINDOW:
      return "WM_SHOWWINDOW";
    case WM_NCCALCSIZE:
      return "WM_NCCALCSIZE";
    case WM_NCPAINT:
      return "WM_NCPAINT";
    case WM_NCACTIVATE:
      return "WM_NCACTIVATE";
    case WM_SETTINGCHANGE:
      return "WM_SETTINGCHANGE";
    default:
      return nullptr;
  }
}

std::string handling_of(HWND window) {
  std::string out = "[";
  for (const auto& [handled, message] : handling) {
    if (handled != window) continue;
    if (out.size() > 1) out += ",";
    out += json_string(message_name(message));
  }
  return out + "]";
}

// Called with the lock held.
void write_line(const std::string& members) {
  if (!record_opened) {
    record_opened = true;
    wchar_t path[MAX_PATH * 2];
    DWORD length = GetEnvironmentVariableW(L"STANDIN_DWM_RECORD", path, MAX_PATH * 2);
    if (length > 0 && length < MAX_PATH * 2) {
      record = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
  }
  if (record == INVALID_HANDLE_VALUE) return;
  std::string line = "{\"seq\":" + std::to_string(++sequence) + "," + members + "}\n";
  DWORD written = 0;
  WriteFile(record, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

bool tracked(HWND window) { return windows.count(window) != 0; }

LRESULT CALLBACK before_message(int code, WPARAM w, LPARAM l) {
  if (code == HC_ACTION) {
    const auto* sent = reinterpret_cast<const CWPSTRUCT*>(l);
    const char* name = message_name(sent->message);
    std::lock_guard hold(lock);
    if (name != nullptr && tracked(sent->hwnd)) {
      std::string members = "\"message\":" + json_string(name) +
                            ",\"window\":" + window_text(sent->hwnd) +
                            ",\"wparam\":" + std::to_string(sent->wParam) +
                            ",\"handling\":" + handling_of(sent->hwnd);
      if (sent->message == WM_SETTINGCHANGE) {
        const auto* setting = reinterpret_cast<const wchar_t*>(sent->lParam);
        members += ",\"setting\":" + (setting != nullptr ? json_string(to_utf8(setting)) : "null");
        handling.emplace_back(sent->hwnd, sent->message);
      }
      write_line(members);
    }
  }
  return CallNextHookEx(nullptr, code, w, l);
}

LRESULT CALLBACK after_message(int code, WPARAM w, LPARAM l) {
  if (code == HC_ACTION) {
    const auto* sent = reinterpret_cast<const CWPRETSTRUCT*>(l);
    std::lock_guard hold(lock);
    if (sent->message == WM_SETTINGCHANGE && tracked(sent->hwnd)) {
      for (auto it = handling.rbegin(); it != handling.rend(); ++it) {
        if (it->first == sent->hwnd && it->second == sent->message) {
          handling.erase(std::next(it).base());
          write_line("\"returned\":\"WM_SETTINGCHANGE\",\"window\":" + window_text(sent->hwnd));
          break;
        }
      }
    }
  }
  return CallNextHookEx(nullptr, code, w, l);
}

}  // namespace

extern "C" {

HRESULT WINAPI DwmSetWindowAttribute(HWND window, DWORD attribute, LPCVOID value, DWORD size) {
  std::lock_guard hold(lock);
  const bool recording = GetEnvironmentVariableW(L"STANDIN_DWM_RECORD", nullptr, 0) > 0;
  if (recording && window != nullptr) {
    windows.insert(window);
    // The window's thread is watched from the first call on: its frame messages from then on.
    const DWORD thread = GetWindowThreadProcessId(window, nullptr);
    if (hooked_thread == 0 && thread == GetCurrentThreadId()) {
      hooked_thread = thread;
      before_hook = SetWindowsHookExW(WH_CALLWNDPROC, before_message, nullptr, thread);
      after_hook = SetWindowsHookExW(WH_CALLWNDPROCRET, after_message, nullptr, thread);
    }
  }
  wchar_t window_class[64] = {};
  if (window != nullptr) GetClassNameW(window, window_class, 64);
  std::string stored = "null";
  if (value != nullptr && size == sizeof(DWORD)) {
    stored = std::to_string(*static_cast<const DWORD*>(value));
  }
  write_line("\"call\":\"DwmSetWindowAttribute\",\"window\":" + window_text(window) +
             ",\"class\":" + json_string(to_utf8(window_class)) +
             ",\"visible\":" + (window != nullptr && IsWindowVisible(window) ? "true" : "false") +
             ",\"attribute\":" + std::to_string(attribute) + ",\"size\":" + std::to_string(size) +
             ",\"value\":" + stored + ",\"handling\":" + handling_of(window) +
             ",\"thread\":" + std::to_string(GetCurrentThreadId()) + ",\"result\":\"S_OK\"");
  return S_OK;
}

HRESULT WINAPI DwmGetWindowAttribute(HWND, DWORD, PVOID, DWORD) { return E_NOTIMPL; }

HRESULT WINAPI DwmIsCompositionEnabled(BOOL* enabled) {
  if (enabled == nullptr) return E_INVALIDARG;
  *enabled = FALSE;
  return S_OK;
}

HRESULT WINAPI DwmFlush() { return S_OK; }

HRESULT WINAPI DwmExtendFrameIntoClientArea(HWND, const void*) {
  constexpr HRESULT kCompositionDisabled = static_cast<HRESULT>(0x80263001);
  return kCompositionDisabled;
}

HRESULT WINAPI DwmGetColorizationColor(DWORD*, BOOL*) { return E_NOTIMPL; }

BOOL WINAPI DwmDefWindowProc(HWND, UINT, WPARAM, LPARAM, LRESULT*) { return FALSE; }

}  // extern "C"
