// ShellContext: the running shell as its families, features and window creation see it.
//
// There is one, created by run_shell() on the main thread; it lives until the process ends.
// REQUIRES: main thread, except where a member says it is thread-safe.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/page_bridge.h"
#include "settings/app_settings.h"
#include "shell/backend.h"
#include "shell/worker_pool.h"

namespace quillora::shell {

namespace families {
class EventHub;
class ResourceTable;
}  // namespace families

// What a family hears of the shell's windows. A family that wants to hear of them registers
// one listener with ShellContext::add_window_listener when it is made; the shell calls the
// listeners in the order they were registered. Every member does nothing unless overridden.
// All run on the main thread.
class WindowListener {
 public:
  virtual ~WindowListener() = default;
  // Files dragged from outside over the window.
  virtual void drag(NativeWindow& /*window*/, const DragEvent& /*event*/) {}
  // The user activated `item` in one of the window's menus.
  virtual void menu_activated(NativeWindow& /*window*/,
                              const std::shared_ptr<menu::MenuNode>& /*item*/) {}
  // A new top-level document replaced the previous one in the window's web view.
  virtual void document_changed(NativeWindow& /*window*/) {}
  // The window is about to be forgotten (its resources can be released).
  virtual void window_destroyed(NativeWindow& /*window*/) {}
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
  // bootstrap, then the scripts added by add_page_script) after those in `plan`, and routes
  // the window's bridge traffic and its events to the window listeners.
  virtual Result<NativeWindow*> create_window(WindowPlan plan) = 0;
  virtual NativeWindow* window(std::string_view label) = 0;
  virtual std::vector<NativeWindow*> windows() = 0;

  // Sends an event to the pages: to every web view when `target` is empty, else to the
  // window or web view with that label. `payload_json` is a JSON text; anything else reaches
  // the pages as null.
  virtual void emit_event(std::string_view event, std::string_view payload_json,
                          std::string_view target) = 0;

  // The shell's shared state, which lives as long as the context: the page listeners of named
  // events and the native objects pages hold by resource id.
  virtual families::EventHub& events() = 0;
  virtual families::ResourceTable& resources() = 0;

  // Adds `listener` after those added before; it hears of every window from now on.
  virtual void add_window_listener(std::shared_ptr<WindowListener> listener) = 0;
  // Adds `script` to every top-level document of the windows created from now on, after the
  // bridge bootstrap and the scripts added before it. Built-in families add theirs while they
  // are made; features' scripts follow.
  virtual void add_page_script(std::string script) = 0;
};

// Called for each window of the settings marked for creation at start, in order, once the
// event loop is ready. An error ends start-up ("Failed to setup app: <error>").
using WindowCreator = std::function<Result<void>(const settings::WindowSettings&, ShellContext&)>;

}  // namespace quillora::shell
