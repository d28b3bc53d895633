// The Win32 + WebView2 backend (Windows). Internal to src/shell/win. REQUIRES: main thread,
// except post_to_main.
//
// Supports: the event loop and tasks posted to it; windows with one web view each
// (WinNativeWindow) on the installed WebView2 runtime (fixed or evergreen), with the engine's
// launch flags; the bridge's requests to http://ipc.localhost/ and the posted-message channel
// (message_channel_win.js); monitors and the pointer position; per-monitor scaling.
// Does not support: the page's downloads, notifications and permission prompts beyond what
// WebView2 does by itself; an application-wide menu bar (each window has its own).
#pragma once

#include <windows.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>

#include "shell/backend.h"
#include "shell/win/task_queue_win.h"

namespace quillora::shell::win {

class WinNativeWindow;

// The class name of the product's top-level windows.
inline constexpr wchar_t kWindowClass[] = L"QuilloraWindow";

class WinBackend final : public Backend {
 public:
  WinBackend();
  ~WinBackend() override;

  Result<void> init() override;
  bridge::SchemeForm scheme_form() const override { return bridge::SchemeForm::kLocalhostHost; }
  std::string message_channel_script() const override;
  Result<NativeWindow*> create_window(const WindowPlan& plan, WindowEvents events) override;
  int run(std::function<void()> on_ready) override;
  void exit(int status) override;
  void post_to_main(std::function<void()> task) override;
  std::vector<Monitor> monitors() const override;
  std::optional<Monitor> primary_monitor() const override;
  std::optional<Monitor> monitor_from_point(PhysicalPosition point) const override;
  PhysicalPosition cursor_position() const override;

  // Called by a window once Windows has destroyed it; frees it.
  void forget_window(WinNativeWindow* window);
  // A window's web view failed after create_window succeeded: start-up cannot complete.
  // Writes the fatal report, ends the loop with 101 and closes every window.
  void fail_setup(const std::string& error);
  // Ends the program the same way with `report` as the fatal report's message.
  void fail_with_report(const std::string& report);

 private:
  static LRESULT CALLBACK task_procedure(HWND hwnd, UINT message, WPARAM w, LPARAM l);

  std::atomic<HWND> task_window_ = nullptr;  // message-only window that wakes for tasks
  TaskQueue tasks_;
  bool ole_ = false;
  std::map<WinNativeWindow*, std::unique_ptr<WinNativeWindow>> windows_;
  bool exit_requested_ = false;
  int exit_status_ = 0;
};

// Describes a monitor in physical pixels, with its scale factor.
Monitor describe_monitor(HMONITOR monitor);

}  // namespace quillora::shell::win
