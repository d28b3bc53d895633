// ShellContext: the running shell as its families, features and window creation see it.
//
// There is one, created by run_shell() on the main thread; it lives until the process ends.
// REQUIRES: main thread, except where a member says it is thread-safe.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "bridge/page_bridge.h"
#include "settings/app_settings.h"
#include "shell/backend.h"
#include "shell/worker_pool.h"

namespace quillora::shell {

// Points where families plug into the shell's event flow. Each is optional; families set
// them while they are registered. All run on the main thread.
struct ShellHooks {
  // Delivers an event to the pages (see ShellContext::emit_event).
  std::function<void(std::string_view event, std::string_view payload_json,
                     std::string_view target)>
      emit_event;
  std::function<void(NativeWindow&, const DragEvent&)> drag;
  std::function<void(NativeWindow&, const std::string& menu_item_id)> menu_activated;
  // A new top-level document replaced the previous one in the window's web view.
  std::function<void(NativeWindow&)> document_changed;
  // Called just before a window is forgotten (its resources can be released).
  std::function<void(NativeWindow&)> window_destroyed;
};

class ShellContext {
 public:
  virtual ~ShellContext() = default;

  virtual const settings::AppSettings& settings() const = 0;
  virtual Backend& backend() = 0;
  virtual WorkerPool& workers() = 0;
  // Thread-safe.
  virtual void post_to_main(std::function<void()> task) = 0;

  // Creates a window and its web view. The shell adds its document scripts (the bridge
  // bootstrap, then each feature's script) after those in `plan`, and routes the window's
  // bridge traffic, drops and menu events.
  virtual Result<NativeWindow*> create_window(WindowPlan plan) = 0;
  virtual NativeWindow* window(std::string_view label) = 0;
  virtual std::vector<NativeWindow*> windows() = 0;

  // Sends an event to the pages: to every web view when `target` is empty, else to the
  // window or web view with that label. `payload_json` is a JSON text.
  virtual void emit_event(std::string_view event, std::string_view payload_json,
                          std::string_view target) = 0;

  virtual ShellHooks& hooks() = 0;
};

// Called for each window of the settings marked for creation at start, in order, once the
// event loop is ready. An error ends start-up ("Failed to setup app: <error>").
using WindowCreator = std::function<Result<void>(const settings::WindowSettings&, ShellContext&)>;

}  // namespace quillora::shell
