// GtkNativeWindow: one GtkWindow whose client area is one WebKitWebView, below an optional
// menu bar. Internal to src/shell/gtk. REQUIRES: main thread.
//
// Supports: the window settings GTK has (title, size, position or centring, resizable,
// decorated, closable, keep above or below, taskbar hint, icon, maximized, full screen,
// visible, focused, transparent background); the menu bar (accelerators bound while the
// window has the focus) and context menus (accelerators shown, not bound), which report every
// activated item to the shell; the window primitives the menu's predefined items use (the web
// view's editing commands, minimize, full screen, close, an About dialog); files dropped from
// outside.
// Does not support: separate minimum and maximum sizes, the zoom-keys switch (WebKitGTK's own
// zoom keys stay as they are) and a separate maximize switch (a window that cannot be resized
// cannot be maximized).
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shell/backend.h"
#include "shell/gtk/menu_gtk.h"

namespace quillora::shell::gtk {

class GtkBackend;
class GtkPage;
struct DropState;

class GtkNativeWindow final : public NativeWindow, private MenuHost {
 public:
  GtkNativeWindow(GtkBackend& backend, const WindowPlan& plan, WindowEvents events,
                  WebKitWebContext* context);
  ~GtkNativeWindow() override;

  // Shows the window as its settings say and navigates the web view to the start address.
  void show_and_load(const WindowPlan& plan);
  // Destroys the GTK window (which then reports itself destroyed and is freed).
  void destroy();

  WebKitWebView* webview() const { return webview_; }
  GtkWindow* gtk_window() const { return GTK_WINDOW(window_); }
  WindowEvents& events() { return events_; }
  std::shared_ptr<GtkPage> gtk_page() const { return page_; }
  // Keeps a bridge request that is deliberately never answered until the window goes away.
  void park_request(WebKitURISchemeRequest* request);

  // NativeWindow
  const std::string& label() const override { return label_; }
  std::shared_ptr<bridge::PageConnection> page() override;
  std::string title() const override;
  PhysicalPosition inner_position() const override;
  PhysicalPosition outer_position() const override;
  PhysicalSize inner_size() const override;
  PhysicalSize outer_size() const override;
  double scale_factor() const override;
  bool dark_theme() const override;
  std::optional<Monitor> current_monitor() const override;
  PhysicalPosition webview_position() const override;
  PhysicalSize webview_size() const override;
  bool is_closable() const override;
  bool is_decorated() const override;
  bool is_enabled() const override;
  bool is_focused() const override;
  bool is_fullscreen() const override;
  bool is_maximizable() const override;
  bool is_maximized() const override;
  bool is_minimizable() const override;
  bool is_minimized() const override;
  bool is_resizable() const override;
  bool is_visible() const override;
  void toggle_maximize() override;
  void minimize() override;
  void set_fullscreen(bool fullscreen) override;
  void close() override;
  void run_editing_command(EditingCommand command) override;
  void show_about(const std::string& name) override;
  void set_menu_bar(std::shared_ptr<menu::MenuNode> menu) override;
  void popup_menu(std::shared_ptr<menu::MenuNode> menu,
                  std::optional<PhysicalPosition> position) override;

 private:
  // MenuHost
  void menu_item_activated(const std::shared_ptr<menu::MenuNode>& item) override;

  static void on_destroy(GtkWidget* widget, gpointer self);
  static void on_load_changed(WebKitWebView* webview, WebKitLoadEvent event, gpointer self);
  static gboolean on_message(WebKitUserContentManager* manager, JSCValue* value,
                             WebKitScriptMessageReply* reply, gpointer self);
  int scale() const;

  GtkBackend& backend_;
  std::string label_;
  bool maximizable_ = true;
  bool minimizable_ = true;
  WindowEvents events_;
  GtkWidget* window_ = nullptr;
  GtkWidget* column_ = nullptr;            // the menu bar (when there is one) above the web view
  GtkWidget* menu_bar_ = nullptr;          // owned by column_
  GtkAccelGroup* accelerators_ = nullptr;  // the menu bar's shortcuts
  GtkWidget* popup_ = nullptr;             // the last context menu shown; we hold a reference
  WebKitWebView* webview_ = nullptr;
  WebKitUserContentManager* content_manager_ = nullptr;
  std::shared_ptr<GtkPage> page_;
  std::vector<WebKitURISchemeRequest*> parked_;
  std::unique_ptr<DropState> drops_;
};

// The bridge's view of a window's web view. Outlives the window when the bridge still holds
// it; alive() then says false.
class GtkPage final : public bridge::PageConnection {
 public:
  GtkPage(std::string label, WebKitWebView* webview)
      : label_(std::move(label)), webview_(webview) {}
  const std::string& window_label() const override { return label_; }
  const std::string& webview_label() const override { return label_; }
  bool alive() const override { return webview_ != nullptr; }
  void evaluate_script(const std::string& script) override;
  void detach() { webview_ = nullptr; }
  // Counts the top-level documents the web view has shown: a new one replaced the last.
  std::uint64_t document() const override { return document_; }
  void document_replaced() { ++document_; }

 private:
  std::string label_;
  WebKitWebView* webview_;
  std::uint64_t document_ = 0;
};

}  // namespace quillora::shell::gtk
