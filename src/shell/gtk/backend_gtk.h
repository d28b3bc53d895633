// The GTK 3 + WebKitGTK 4.1 backend (Linux). Internal to src/shell/gtk. REQUIRES: main thread,
// except post_to_main.
//
// Supports: the event loop and tasks posted to it; windows with one web view each
// (GtkNativeWindow), one web context per profile folder; the bridge's URL scheme
// (ipc://localhost/<command>) and posted-message channel (message_channel_gtk.js); monitors
// and the pointer position; the page's downloads, notifications, permission prompts and
// pop-up windows (the last without the bridge).
// Does not support: the Windows-only settings and engine launch flags (WebKitGTK takes none);
// an application-wide menu bar (there is none on Linux: each window has its own).
#pragma once

#include <webkit2/webkit2.h>

#include <cstddef>
#include <map>
#include <memory>
#include <string>

#include "shell/backend.h"

namespace quillora::shell::gtk {

class GtkNativeWindow;

// Messages of at least this size are large: the heap keeps their freed blocks for the next one
// (GtkBackend::init) until release_heap_soon's time has passed.
inline constexpr std::size_t kLargeMessage = 1024 * 1024;

// A second after the last call, the heap's free memory goes back to the system. Called for every
// large message and large answer, so a run of them keeps it for each other. Main thread.
void release_heap_soon();

class GtkBackend final : public Backend {
 public:
  GtkBackend();
  ~GtkBackend() override;

  Result<void> init() override;
  bridge::SchemeForm scheme_form() const override { return bridge::SchemeForm::kCustomScheme; }
  std::string message_channel_script() const override;
  Result<NativeWindow*> create_window(const WindowPlan& plan, WindowEvents events) override;
  int run(std::function<void()> on_ready) override;
  void exit(int status) override;
  void post_to_main(std::function<void()> task) override;
  std::vector<Monitor> monitors() const override;
  std::optional<Monitor> primary_monitor() const override;
  std::optional<Monitor> monitor_from_point(PhysicalPosition point) const override;
  PhysicalPosition cursor_position() const override;

  // Called by a window once GTK has destroyed it; frees it.
  void forget_window(GtkNativeWindow* window);
  GtkNativeWindow* window_for_webview(WebKitWebView* webview) const;

 private:
  WebKitWebContext* context_for(const std::optional<std::string>& profile_folder);

  // One engine context per profile folder ("" for the engine's default location).
  std::map<std::string, WebKitWebContext*> contexts_;
  std::map<GtkNativeWindow*, std::unique_ptr<GtkNativeWindow>> windows_;
  std::function<void()> on_ready_;
  bool exit_requested_ = false;
  int exit_status_ = 0;
  bool in_loop_ = false;
};

// Converts a GdkMonitor to the shell's description, in physical pixels.
Monitor describe_monitor(GdkMonitor* monitor);

}  // namespace quillora::shell::gtk
