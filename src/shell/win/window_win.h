// WinNativeWindow: one top-level Win32 window whose client area is one WebView2 web view
// (below the menu bar, when it has one). Internal to src/shell/win. REQUIRES: main thread.
//
// Supports: the window settings (title, size with minimum and maximum, position, resizable,
// decorated, closable, maximizable, minimizable, topmost, taskbar, icon, maximized, full
// screen, visible, focused, zoom keys); the menu bar and context menus, which report every
// activated item to the shell; the window primitives the menu's predefined items use (the
// page's editing commands, minimize, full screen, close, an About message box); files dropped
// from outside; the light or dark frame the user chose.
// Does not support: keyboard accelerators of menu items (they are shown after the item's
// text, not bound as keys); icons of icon items (drawn as plain items); keeping a window
// below the others; a transparent background.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shell/backend.h"
#include "shell/win/drop_win.h"
#include "shell/win/menu_win.h"
#include "shell/win/webview_win.h"

namespace quillora::shell::win {

class WinBackend;

class WinNativeWindow final : public NativeWindow {
 public:
  WinNativeWindow(WinBackend& backend, const WindowPlan& plan, WindowEvents events);
  ~WinNativeWindow() override;

  // Creates the native window, shows it as its settings say and starts the web view in it.
  // On failure nothing is left on screen and the window reports nothing.
  Result<void> create(const WindowPlan& plan, const RuntimeLocation& runtime);
  // Destroys the native window (which then reports itself destroyed and is freed).
  void destroy();

  static LRESULT CALLBACK window_procedure(HWND hwnd, UINT message, WPARAM w, LPARAM l);

  // NativeWindow
  const std::string& label() const override { return label_; }
  std::shared_ptr<bridge::PageConnection> page() override { return page_; }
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
  bool is_closable() const override { return closable_; }
  bool is_decorated() const override;
  bool is_enabled() const override;
  bool is_focused() const override;
  bool is_fullscreen() const override { return fullscreen_; }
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
  LRESULT handle(UINT message, WPARAM w, LPARAM l);
  void place(const settings::WindowSettings& ws);
  void on_menu_command(UINT command);
  void show_popup(const std::shared_ptr<menu::MenuNode>& menu,
                  std::optional<PhysicalPosition> position);
  void failed_after_start(const std::string& error);
  // Makes the small and big icons for the window's DPI and hands them to the window.
  void set_icons(UINT dpi);
  DWORD style() const;

  WinBackend& backend_;
  std::string label_;
  WindowEvents events_;
  const settings::WindowSettings* settings_;
  HWND hwnd_ = nullptr;
  // The icon's picture, kept to remake the icons when the window's DPI changes.
  std::vector<std::uint8_t> icon_rgba_;
  std::uint32_t icon_width_ = 0, icon_height_ = 0;
  HICON small_icon_ = nullptr;
  HICON big_icon_ = nullptr;
  bool closable_ = true;
  bool fullscreen_ = false;
  WINDOWPLACEMENT before_fullscreen_{};
  std::shared_ptr<WinPage> page_;
  std::shared_ptr<WebViewHost> webview_;
  std::unique_ptr<DropRegistration> drops_;
  // Shared with a popup being shown, which may outlive the window (see show_popup).
  std::shared_ptr<CommandIds> command_ids_ = std::make_shared<CommandIds>();
  std::unique_ptr<DrawnMenu> menu_bar_;
  // Expires when the window is freed; tasks posted for it check it first.
  std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

}  // namespace quillora::shell::win
