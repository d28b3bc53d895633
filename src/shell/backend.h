// The platform backend: the one seam between the shell and a windowing system + web engine.
//
// gtk/ implements it with GTK 3 + WebKitGTK 4.1, win/ with Win32 + WebView2. The shell (and
// only the shell) talks to it. Unless a member says otherwise it must be called on the main
// thread, the thread that called init().
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/page_bridge.h"
#include "common/result.h"
#include "settings/app_settings.h"
#include "shell/geometry.h"
#include "shell/menu/menu_model.h"

namespace quillora::shell {

// Everything the backend needs to build one window and its web view.
struct WindowPlan {
  const settings::WindowSettings* window = nullptr;  // attributes, logical pixels
  std::optional<settings::IconImage> icon;
  // The web view.
  std::string start_address;
  std::optional<std::string> profile_folder;  // none: the engine's default location
  std::string engine_flags;                   // launch flags for engines that take them
  std::vector<std::string> document_scripts;  // top-level documents, before page scripts
};

enum class DragKind { kEnter, kOver, kDrop, kLeave };

// The web view's editing commands, on its focused document.
enum class EditingCommand { kCopy, kCut, kPaste, kSelectAll, kUndo, kRedo };

struct DragEvent {
  DragKind kind = DragKind::kOver;
  std::vector<std::string> paths;  // enter and drop
  PhysicalPosition position;       // enter, over and drop; client-area coordinates
};

class NativeWindow;

// Callbacks from a window to the shell, on the main thread.
struct WindowEvents {
  std::function<void(std::shared_ptr<bridge::PageConnection>, bridge::SchemeRequest&,
                     bridge::SchemeResponder)>
      scheme_request;
  // A posted message, with the platform's word on the sending document's address and the
  // channel's own answer to it where the platform has one, else null (see
  // PageBridge::handle_message).
  // The texts are read before the call returns (a message can be megabytes: no copy is made).
  std::function<void(std::shared_ptr<bridge::PageConnection>, std::string_view message,
                     std::string_view shown_url, std::shared_ptr<bridge::MessageAnswer> answer)>
      message;
  std::function<void(NativeWindow&, const DragEvent&)> drag;
  // The user activated `item` in one of the window's menus (its bar or a context menu). The
  // backend reports it and does nothing else: what an item does is the shell's business.
  std::function<void(NativeWindow&, const std::shared_ptr<menu::MenuNode>& item)> menu_activated;
  // A new top-level document replaced the previous one (navigation or reload).
  std::function<void(NativeWindow&)> document_changed;
  // After this the window object is gone.
  std::function<void(NativeWindow&)> destroyed;
};

// A native window with its one web view. Owned by the backend until destroyed.
class NativeWindow {
 public:
  virtual ~NativeWindow() = default;
  virtual const std::string& label() const = 0;
  virtual std::shared_ptr<bridge::PageConnection> page() = 0;

  virtual std::string title() const = 0;
  virtual PhysicalPosition inner_position() const = 0;
  virtual PhysicalPosition outer_position() const = 0;
  virtual PhysicalSize inner_size() const = 0;
  virtual PhysicalSize outer_size() const = 0;
  virtual double scale_factor() const = 0;
  virtual bool dark_theme() const = 0;
  virtual std::optional<Monitor> current_monitor() const = 0;
  // The web view's position within the window's client area, and its size.
  virtual PhysicalPosition webview_position() const = 0;
  virtual PhysicalSize webview_size() const = 0;

  virtual bool is_closable() const = 0;
  virtual bool is_decorated() const = 0;
  virtual bool is_enabled() const = 0;
  virtual bool is_focused() const = 0;
  virtual bool is_fullscreen() const = 0;
  virtual bool is_maximizable() const = 0;
  virtual bool is_maximized() const = 0;
  virtual bool is_minimizable() const = 0;
  virtual bool is_minimized() const = 0;
  virtual bool is_resizable() const = 0;
  virtual bool is_visible() const = 0;

  virtual void toggle_maximize() = 0;
  virtual void minimize() = 0;
  virtual void set_fullscreen(bool fullscreen) = 0;
  // As the window's close button: the window goes once the event loop gets to it (a window
  // that is not closable stays where the platform's close button cannot close it either).
  virtual void close() = 0;
  virtual void run_editing_command(EditingCommand command) = 0;
  // A small dialog naming the application `name`, owned by this window.
  virtual void show_about(const std::string& name) = 0;

  // Shows `menu` (a menu of submenus and items) as the window's menu bar, above the web view,
  // which gives up the bar's height; replaces the bar shown before. Null removes the bar.
  // Call again after the model changed to show the change. Activating an item reports it
  // through WindowEvents::menu_activated. A drawing is a snapshot: a check item toggled by the
  // user shows its new state until the next drawing, which shows the model's.
  // A backend without native menus (and a test window) shows nothing.
  virtual void set_menu_bar(std::shared_ptr<menu::MenuNode> /*menu*/) {}
  // Shows `menu` as a context menu at `position` (in the web view), or at the pointer when
  // there is none. Returns at once; the menu stays until it is dismissed.
  virtual void popup_menu(std::shared_ptr<menu::MenuNode> /*menu*/,
                          std::optional<PhysicalPosition> /*position*/) {}
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Creates the event loop on the calling thread. Fails when that is not the process's main
  // thread ("the event loop must be created on the main thread") or when there is no display.
  virtual Result<void> init() = 0;

  // What the bridge needs to know about this platform's transports.
  virtual bridge::SchemeForm scheme_form() const = 0;
  virtual std::string message_channel_script() const = 0;

  virtual Result<NativeWindow*> create_window(const WindowPlan& plan, WindowEvents events) = 0;

  // Runs the loop; `on_ready` runs once when it is ready. Returns the exit status once the loop
  // has ended (after exit() or a quit request).
  virtual int run(std::function<void()> on_ready) = 0;
  // Asks the loop to end with `status`.
  virtual void exit(int status) = 0;
  // Thread-safe: runs `task` on the main thread, inside the loop.
  virtual void post_to_main(std::function<void()> task) = 0;

  virtual std::vector<Monitor> monitors() const = 0;
  virtual std::optional<Monitor> primary_monitor() const = 0;
  virtual std::optional<Monitor> monitor_from_point(PhysicalPosition point) const = 0;
  virtual PhysicalPosition cursor_position() const = 0;
};

// The backend of the platform this program is built for.
std::unique_ptr<Backend> make_platform_backend();

}  // namespace quillora::shell
