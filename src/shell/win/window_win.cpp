/*
 * Owns one top-level window and connects it to the web view that fills its client area. create()
 * makes the window hidden, sizes it for its monitor, starts the web view and only then shows it;
 * from there the window procedure passes sizes, moves and focus on to the web view host. Most
 * queries read the live state of the window handle instead of the settings. Teardown follows the
 * window's own messages: WM_DESTROY releases what depends on the handle, and WM_NCDESTROY reports
 * the end and gives the object up. Work that must not run inside a runtime callback is posted to
 * the main loop.
 */
#include "shell/win/window_win.h"

#include <cmath>

#include "platform/os_error.h"
#include "platform/text.h"
#include "shell/win/backend_win.h"
#include "shell/win/dpi_win.h"
#include "shell/win/icon_win.h"
#include "shell/win/theme_win.h"

namespace quillora::shell::win {
namespace {

// Null until WM_NCCREATE has stored the pointer, and again once WM_NCDESTROY has cleared it.
WinNativeWindow* window_of(HWND hwnd) {
  return reinterpret_cast<WinNativeWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

// Converts logical units to pixels at `dpi`, where 96 means unscaled: 800 at 144 DPI gives 800 *
// 144 / 96 = 1200. Halves round away from zero, so 101 at 144 DPI is 151.5 and becomes 152.
LONG scaled(double logical, UINT dpi) {
  return static_cast<LONG>(std::lround(logical * dpi / USER_DEFAULT_SCREEN_DPI));
}

// An undecorated window keeps the sizing frame and the minimize and maximize bits, so it can still
// be resized and maximized without a caption. WS_VISIBLE is left out, which is why the window
// starts hidden. WS_CLIPCHILDREN keeps the parent from painting over the web view.
DWORD style_for(const settings::WindowSettings& ws) {
  DWORD style = ws.decorated
                    ? WS_OVERLAPPEDWINDOW
                    : (WS_POPUP | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
  if (!ws.resizable) style &= ~static_cast<DWORD>(WS_THICKFRAME);
  if (!ws.maximizable) style &= ~static_cast<DWORD>(WS_MAXIMIZEBOX);
  if (!ws.minimizable) style &= ~static_cast<DWORD>(WS_MINIMIZEBOX);
  return style | WS_CLIPCHILDREN;
}

}  // namespace

// Makes no window yet: `hwnd_` is filled in while create() is inside CreateWindowExW(). The page
// object exists from the start, before there is a web view to attach to it.
WinNativeWindow::WinNativeWindow(WinBackend& backend, const WindowPlan& plan, WindowEvents events)
    : backend_(backend),
      label_(plan.window->label),
      events_(std::move(events)),
      settings_(plan.window),
      closable_(plan.window->closable),
      page_(std::make_shared<WinPage>(plan.window->label)) {}

// The host is closed first because its hooks and its events pointer refer to this object. The
// icons are destroyed here because WM_SETICON leaves them the property of the sender.
WinNativeWindow::~WinNativeWindow() {
  if (webview_) webview_->close();
  if (small_icon_ != nullptr) DestroyIcon(small_icon_);
  if (big_icon_ != nullptr) DestroyIcon(big_icon_);
}

// Builds both icons anew from the stored pixels for the given DPI. It runs at creation and on each
// DPI change, and does nothing when the plan brought no icon.
void WinNativeWindow::set_icons(UINT dpi) {
  if (icon_rgba_.empty()) return;
  const settings::IconImage image{icon_rgba_, icon_width_, icon_height_};
  HICON small_icon = make_icon(image, small_icon_size(dpi));
  HICON big_icon = make_icon(image, big_icon_size(dpi));
  SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small_icon));
  SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big_icon));
  // The window no longer uses the old ones.
  if (small_icon_ != nullptr) DestroyIcon(small_icon_);
  if (big_icon_ != nullptr) DestroyIcon(big_icon_);
  small_icon_ = small_icon;
  big_icon_ = big_icon;
}

Result<void> WinNativeWindow::create(const WindowPlan& plan, const RuntimeLocation& runtime) {
  const settings::WindowSettings& ws = *plan.window;
  DWORD ex_style = 0;
  if (ws.topmost) ex_style |= WS_EX_TOPMOST;
  if (ws.hidden_from_taskbar) ex_style |= WS_EX_TOOLWINDOW;
  // Created hidden at the system's default place; sized for its monitor's scale, then shown.
  hwnd_ = CreateWindowExW(ex_style, kWindowClass, platform::to_utf16(ws.title).c_str(),
                          style_for(ws), CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                          nullptr, nullptr, GetModuleHandleW(nullptr), this);
  if (hwnd_ == nullptr) {
    // Read at once, before another call can overwrite the thread's last error.
    DWORD code = GetLastError();
    return make_error(platform::with_os_error(
        "cannot create the window: " + platform::system_error_text(code), code));
  }
  // This greys only the close button and the menu entry. A WM_CLOSE that arrives another way is
  // refused in handle().
  if (!closable_) EnableMenuItem(GetSystemMenu(hwnd_, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
  follow_system_theme(hwnd_);
  if (plan.icon) {
    // The pixels are copied because a later DPI change needs them again, when the plan may be
    // gone.
    icon_rgba_.assign(plan.icon->rgba.begin(), plan.icon->rgba.end());
    icon_width_ = plan.icon->width;
    icon_height_ = plan.icon->height;
    set_icons(window_dpi(hwnd_));
  }
  // Sizing has to wait for the handle: the DPI depends on the monitor where the system put the
  // window.
  place(ws);

  WebViewSetup setup;
  setup.parent = hwnd_;
  setup.start_address = plan.start_address;
  setup.profile_folder = plan.profile_folder;
  setup.engine_flags = plan.engine_flags;
  setup.document_scripts = plan.document_scripts;
  setup.zoom_keys = ws.zoom_keys;
  setup.native_drops = ws.accepts_file_drops;
  setup.focused = ws.focused;
  // The task poster captures the backend and not the window, so it does not depend on this object.
  setup.ui = {GetCurrentThreadId(), [&backend = backend_](std::function<void()> task) {
                backend.post_to_main(std::move(task));
              }};
  WebViewHost::Hooks hooks;
  // Capturing `this` relies on the host being closed before the window object goes: a closed host
  // no longer calls this hook.
  hooks.failed = [this](const std::string& error) { failed_after_start(error); };
  hooks.lost = [&backend = backend_](const std::string& error) {
    const std::string report =
        "the WebView2 browser process ended and the web view could not be created again: " + error;
    backend.post_to_main([&backend, report] { backend.fail_with_report(report); });
  };
  // Runs when the controller exists, and again after the web view was created anew, since its
  // child windows are then new as well. `drops_` is empty when the window takes no file drops.
  hooks.ready = [this] {
    if (drops_) drops_->cover_children();
  };
  hooks.document_changed = [this] {
    if (events_.document_changed) events_.document_changed(*this);
  };
  webview_ = std::make_shared<WebViewHost>(std::move(setup), page_, &events_, std::move(hooks));
  if (auto started = webview_->start(runtime); !started) {
    // Nothing was shown yet, and the shell never learns of this window.
    events_ = {};
    // WM_DESTROY and WM_NCDESTROY are handled before this call returns, and the latter ends in
    // forget_window(); after it, only the local `started` is used.
    DestroyWindow(hwnd_);
    return started;
  }
  if (ws.accepts_file_drops) {
    drops_ = std::make_unique<DropRegistration>(hwnd_, [this](const DragEvent& event) {
      if (events_.drag) events_.drag(*this, event);
    });
  }

  if (ws.visible) {
    // Shown before going fullscreen, so that set_fullscreen() records the maximized or normal
    // state as the one to return to.
    ShowWindow(hwnd_, ws.maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    if (ws.fullscreen) set_fullscreen(true);
    if (ws.focused) SetForegroundWindow(hwnd_);
    UpdateWindow(hwnd_);
  }
  return {};
}

// The settings give the client size in logical units, while SetWindowPos() wants the outer size in
// pixels. So the client size is scaled first and the frame for the current style, menu and DPI is
// added around it.
void WinNativeWindow::place(const settings::WindowSettings& ws) {
  const UINT dpi = window_dpi(hwnd_);
  RECT frame{0, 0, scaled(ws.width, dpi), scaled(ws.height, dpi)};
  frame_for_client(frame, style(), GetMenu(hwnd_) != nullptr,
                   static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_EXSTYLE)), dpi);
  // Adding a frame around a client area at 0,0 can push the left and top edges below zero, so the
  // size is taken from the differences.
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
  int x = 0, y = 0;
  if (ws.centred) {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTOPRIMARY), &info);
    // Centred in the work area, which leaves out the taskbar. With a work area of 1920 by 1040 at
    // 0,0 and a frame of 1200 by 900, x is 360 and y is 70. A frame larger than the work area
    // starts above or left of it.
    x = info.rcWork.left + (info.rcWork.right - info.rcWork.left - width) / 2;
    y = info.rcWork.top + (info.rcWork.bottom - info.rcWork.top - height) / 2;
  } else if (ws.x && ws.y) {
    // Used only when both coordinates are given; one alone leaves the system's placement in force.
    x = scaled(*ws.x, dpi);
    y = scaled(*ws.y, dpi);
  } else {
    flags |= SWP_NOMOVE;  // the system's default placement stands
  }
  SetWindowPos(hwnd_, nullptr, x, y, width, height, flags);
}

// The object may be gone when this returns. A window that is not closable is destroyed too,
// because WM_CLOSE is not involved.
void WinNativeWindow::destroy() {
  if (hwnd_ != nullptr) DestroyWindow(hwnd_);
}

// The task carries the backend and a copy of the text, not the window, which may no longer exist
// when it runs.
void WinNativeWindow::failed_after_start(const std::string& error) {
  // Posted: the runtime's callback that reported the failure must not see its window vanish.
  backend_.post_to_main([&backend = backend_, error] { backend.fail_setup(error); });
}

LRESULT CALLBACK WinNativeWindow::window_procedure(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
  // The pointer given to CreateWindowExW() arrives here. `hwnd_` is set now because further
  // messages reach handle() before that call returns. Messages sent even earlier, such as the
  // first WM_GETMINMAXINFO, find no object and get the default treatment.
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(l);
    auto* self = static_cast<WinNativeWindow*>(create->lpCreateParams);
    self->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  if (WinNativeWindow* self = window_of(hwnd)) return self->handle(message, w, l);
  return DefWindowProcW(hwnd, message, w, l);
}

// Cases that return have dealt with the message completely; those that break also let the system
// do its default work.
LRESULT WinNativeWindow::handle(UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_SIZE: {
      RECT client{};
      GetClientRect(hwnd_, &client);
      // Sizes that arrive before the host exists can be skipped, since the host measures the
      // client area itself when its controller is ready.
      if (webview_) webview_->fit(client);
      return 0;
    }
    case WM_MOVE:
    case WM_MOVING:
      if (webview_) webview_->parent_moved();
      break;
    case WM_DPICHANGED: {
      // The system suggests the frame that keeps the client area's logical size.
      const RECT* suggested = reinterpret_cast<const RECT*>(l);
      // Both words of this parameter carry the same new DPI. The icons are remade because their
      // pixel sizes depend on it.
      set_icons(HIWORD(w));
      SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    // The limits are set as logical client sizes, but the system expects outer sizes in pixels, so
    // they are converted with the DPI and style of the moment. A limit given for one direction
    // only is completed with 0 for the minimum or 100000 for the maximum: a minimum width of 400
    // alone gives the frame around a client area of 400 by 0.
    case WM_GETMINMAXINFO: {
      auto* limits = reinterpret_cast<MINMAXINFO*>(l);
      const UINT dpi = window_dpi(hwnd_);
      auto frame_size = [&](double width, double height) {
        RECT frame{0, 0, scaled(width, dpi), scaled(height, dpi)};
        frame_for_client(frame, style(), GetMenu(hwnd_) != nullptr,
                         static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_EXSTYLE)), dpi);
        return POINT{frame.right - frame.left, frame.bottom - frame.top};
      };
      if (settings_->min_width || settings_->min_height) {
        limits->ptMinTrackSize =
            frame_size(settings_->min_width.value_or(0), settings_->min_height.value_or(0));
      }
      if (settings_->max_width || settings_->max_height) {
        limits->ptMaxTrackSize = frame_size(settings_->max_width.value_or(100000),
                                            settings_->max_height.value_or(100000));
      }
      return 0;
    }
    case WM_SETTINGCHANGE:
      if (names_theme_change(l)) follow_system_theme(hwnd_);
      break;
    case WM_SETFOCUS:
      // The window itself has no use for the keyboard, so the focus is handed on to the page.
      if (webview_) webview_->focus();
      return 0;
    case WM_COMMAND:
      // A zero high word together with a zero `l` marks a menu choice; accelerators put 1 in the
      // high word and controls send their handle in `l`.
      if (HIWORD(w) == 0 && l == 0) {
        on_menu_command(LOWORD(w));
        return 0;
      }
      break;
    case WM_CLOSE:
      // Returning here keeps the default procedure from destroying the window, which is what it
      // does with WM_CLOSE otherwise.
      if (!closable_) return 0;
      break;
    case WM_DESTROY:
      // The handle and its child windows are still valid at this point, so the drop registration
      // and the web view are let go now and not in the destructor.
      drops_.reset();
      if (webview_) webview_->close();
      // The menu bar is destroyed with the window; its drawing must not destroy it again.
      if (menu_bar_) SetMenu(hwnd_, nullptr);
      menu_bar_.reset();
      break;
    case WM_NCDESTROY: {
      // The last message of the window. The stored pointer is cleared first so that no message can
      // reach the object again; the default procedure still needs the handle, so `hwnd_` is reset
      // after it. The listener is told while the object still exists.
      SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
      LRESULT result = DefWindowProcW(hwnd_, message, w, l);
      hwnd_ = nullptr;
      if (events_.destroyed) events_.destroyed(*this);
      backend_.forget_window(this);  // deletes this
      return result;
    }
    default:
      break;
  }
  return DefWindowProcW(hwnd_, message, w, l);
}

// Gives 0 when there is no window, so the queries built on it then answer false.
DWORD WinNativeWindow::style() const {
  return hwnd_ != nullptr ? static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_STYLE)) : 0;
}

std::string WinNativeWindow::title() const {
  int length = GetWindowTextLengthW(hwnd_);
  // One character more than the reported length, for the terminator. The reported length can
  // exceed the real one, so the text is then cut to the count actually copied.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd_, text.data(), length + 1)));
  return platform::to_utf8(text);
}

PhysicalPosition WinNativeWindow::inner_position() const {
  POINT origin{0, 0};
  ClientToScreen(hwnd_, &origin);
  return {origin.x, origin.y};
}

PhysicalPosition WinNativeWindow::outer_position() const {
  RECT frame{};
  GetWindowRect(hwnd_, &frame);
  return {frame.left, frame.top};
}

PhysicalSize WinNativeWindow::inner_size() const {
  RECT client{};
  GetClientRect(hwnd_, &client);
  // A client rectangle starts at 0,0, so its right and bottom edges are the width and height.
  return {static_cast<std::uint32_t>(client.right), static_cast<std::uint32_t>(client.bottom)};
}

PhysicalSize WinNativeWindow::outer_size() const {
  RECT frame{};
  GetWindowRect(hwnd_, &frame);
  return {static_cast<std::uint32_t>(frame.right - frame.left),
          static_cast<std::uint32_t>(frame.bottom - frame.top)};
}

double WinNativeWindow::scale_factor() const {
  // 144 DPI gives 1.5.
  return static_cast<double>(window_dpi(hwnd_)) / USER_DEFAULT_SCREEN_DPI;
}

bool WinNativeWindow::dark_theme() const { return apps_use_dark_theme(); }

std::optional<Monitor> WinNativeWindow::current_monitor() const {
  // Asks for null instead of the nearest monitor, so a window outside every screen has no current
  // monitor.
  HMONITOR monitor = MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONULL);
  if (monitor == nullptr) return std::nullopt;
  return describe_monitor(monitor);
}

// Relative to the client area, not to the screen; zero until the host exists and has been fitted.
PhysicalPosition WinNativeWindow::webview_position() const {
  if (!webview_) return {};
  RECT bounds = webview_->bounds();
  return {bounds.left, bounds.top};
}

PhysicalSize WinNativeWindow::webview_size() const {
  if (!webview_) return {};
  RECT bounds = webview_->bounds();
  return {static_cast<std::uint32_t>(bounds.right - bounds.left),
          static_cast<std::uint32_t>(bounds.bottom - bounds.top)};
}

// WS_CAPTION consists of two bits, one of which is the plain border, so both have to be present.
bool WinNativeWindow::is_decorated() const { return (style() & WS_CAPTION) == WS_CAPTION; }
bool WinNativeWindow::is_enabled() const { return IsWindowEnabled(hwnd_); }
bool WinNativeWindow::is_focused() const {
  // GetFocus() knows only the windows of this thread's input queue. While the web view's own
  // process holds the focus it can return null, which therefore counts as focused as long as this
  // window is in the foreground.
  HWND focus = GetFocus();
  return GetForegroundWindow() == hwnd_ &&
         (focus == hwnd_ || IsChild(hwnd_, focus) || focus == nullptr);
}
// Answered from the live style. Fullscreen takes the frame bits away, so in that state this query
// and the ones for minimizing, resizing and decoration give false.
bool WinNativeWindow::is_maximizable() const { return (style() & WS_MAXIMIZEBOX) != 0; }
bool WinNativeWindow::is_maximized() const { return IsZoomed(hwnd_); }
bool WinNativeWindow::is_minimizable() const { return (style() & WS_MINIMIZEBOX) != 0; }
bool WinNativeWindow::is_minimized() const { return IsIconic(hwnd_); }
bool WinNativeWindow::is_resizable() const { return (style() & WS_THICKFRAME) != 0; }
bool WinNativeWindow::is_visible() const { return IsWindowVisible(hwnd_); }

void WinNativeWindow::toggle_maximize() {
  ShowWindow(hwnd_, IsZoomed(hwnd_) ? SW_RESTORE : SW_MAXIMIZE);
}

void WinNativeWindow::set_fullscreen(bool fullscreen) {
  // A repeated request must not save the fullscreen placement as the one to return to.
  if (fullscreen == fullscreen_) return;
  const auto caption = static_cast<LONG_PTR>(WS_OVERLAPPEDWINDOW);
  if (fullscreen) {
    // GetWindowPlacement() needs the length filled in; the call must come before the style and
    // size change below.
    before_fullscreen_.length = sizeof(before_fullscreen_);
    GetWindowPlacement(hwnd_, &before_fullscreen_);
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST), &info);
    SetWindowLongPtrW(hwnd_, GWL_STYLE, GetWindowLongPtrW(hwnd_, GWL_STYLE) & ~caption);
    // Covers the whole monitor including the taskbar, unlike the centring in place().
    // SWP_FRAMECHANGED makes the system apply the new style to the frame.
    SetWindowPos(hwnd_, HWND_TOP, info.rcMonitor.left, info.rcMonitor.top,
                 info.rcMonitor.right - info.rcMonitor.left,
                 info.rcMonitor.bottom - info.rcMonitor.top, SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
  } else {
    SetWindowLongPtrW(hwnd_, GWL_STYLE, static_cast<LONG_PTR>(style_for(*settings_)));
    // Brings back the saved position and the maximized or normal state. The call after it moves
    // nothing and only has the frame recalculated for the restored style.
    SetWindowPlacement(hwnd_, &before_fullscreen_);
    SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
  }
  fullscreen_ = fullscreen;
}

void WinNativeWindow::set_menu_bar(std::shared_ptr<menu::MenuNode> menu) {
  // The client area keeps its size; the menu bar's height is taken from the web view.
  std::unique_ptr<DrawnMenu> drawn;
  if (menu) drawn = std::make_unique<DrawnMenu>(menu, DrawnMenu::Kind::kBar, *command_ids_);
  // The new menu is attached before the assignment below destroys the old one, so the window never
  // refers to a destroyed menu. A null `menu` removes the bar.
  SetMenu(hwnd_, drawn ? drawn->handle() : nullptr);
  menu_bar_ = std::move(drawn);
  DrawMenuBar(hwnd_);
}

void WinNativeWindow::popup_menu(std::shared_ptr<menu::MenuNode> menu,
                                 std::optional<PhysicalPosition> position) {
  if (!menu) return;
  // Shown from a task of the loop, once the runtime's handler that asked for it has returned:
  // the menu runs a modal loop, which must not run inside a runtime event handler, and the
  // page's call is answered at once rather than when the menu closes.
  std::weak_ptr<int> alive = lifetime_;
  // The task holds a plain `this`, so the lifetime token is tested before any member is read; the
  // object can also outlast its handle, hence the second test.
  backend_.post_to_main([this, alive, menu = std::move(menu), position] {
    if (!alive.expired() && hwnd_ != nullptr) show_popup(menu, position);
  });
}

void WinNativeWindow::show_popup(const std::shared_ptr<menu::MenuNode>& menu,
                                 std::optional<PhysicalPosition> position) {
  // The window can be destroyed while the menu is open (a task run by the menu's loop closes
  // it), so what is used after the loop is held here, and the window is checked first.
  std::weak_ptr<int> alive = lifetime_;
  // Declared before `popup` so that it is released after it: the identifiers stay available until
  // the menu has been taken down, even if the window is gone by then.
  std::shared_ptr<CommandIds> ids = command_ids_;
  DrawnMenu popup(menu, DrawnMenu::Kind::kPopup, *ids);
  POINT at{};
  if (position) {
    RECT bounds = webview_ ? webview_->bounds() : RECT{};
    // The position counts from the web view's corner. With the web view at 0,0 and the client area
    // at 100,200 on the screen, 40,30 opens the menu at 140,230. Without a position it opens at
    // the mouse pointer.
    at = {bounds.left + position->x, bounds.top + position->y};
    ClientToScreen(hwnd_, &at);
  } else {
    GetCursorPos(&at);
  }
  // A popup whose owner is not in the foreground does not close when the user clicks elsewhere.
  SetForegroundWindow(hwnd_);
  // The chosen item comes back from the call (no WM_COMMAND), while its drawing is alive; the
  // drawing and its identifiers are released as soon as the menu is dismissed.
  const HWND owner = hwnd_;
  const UINT command = static_cast<UINT>(TrackPopupMenu(
      popup.handle(), TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY,
      at.x, at.y, 0, owner, nullptr));
  if (alive.expired()) return;
  // The usual companion of SetForegroundWindow() around a popup: an empty message that gets the
  // loop going again after the menu.
  PostMessageW(owner, WM_NULL, 0, 0);
  // Zero means that the menu was dismissed without a choice.
  auto node = command != 0 ? popup.item(command) : nullptr;
  if (node && events_.menu_activated) events_.menu_activated(*this, node);
}

// An identifier that the current bar does not know yields no item and is ignored, as is any
// command when there is no bar.
void WinNativeWindow::on_menu_command(UINT command) {
  auto node = menu_bar_ ? menu_bar_->item(command) : nullptr;
  if (node && events_.menu_activated) events_.menu_activated(*this, node);
}

void WinNativeWindow::minimize() { ShowWindow(hwnd_, SW_MINIMIZE); }

// Posted, so the caller returns before the window closes, and the request passes the same closable
// check as the user's own.
void WinNativeWindow::close() { PostMessageW(hwnd_, WM_CLOSE, 0, 0); }

void WinNativeWindow::run_editing_command(EditingCommand command) {
  // The start value also serves for a value outside the enumeration.
  const char* name = "copy";
  switch (command) {
    case EditingCommand::kCopy:
      name = "copy";
      break;
    case EditingCommand::kCut:
      name = "cut";
      break;
    case EditingCommand::kPaste:
      name = "paste";
      break;
    case EditingCommand::kSelectAll:
      name = "selectAll";
      break;
    case EditingCommand::kUndo:
      name = "undo";
      break;
    case EditingCommand::kRedo:
      name = "redo";
      break;
  }
  // The name comes from the fixed list above and needs no quoting. Without an attached web view
  // the command is dropped.
  page_->evaluate_script(std::string("document.execCommand('") + name + "')");
}

void WinNativeWindow::show_about(const std::string& name) {
  const std::wstring text = platform::to_utf16(name);
  // The same text serves as message and caption. The call returns only when the box is dismissed;
  // until then its own loop handles messages and the window is disabled.
  MessageBoxW(hwnd_, text.c_str(), text.c_str(), MB_OK | MB_ICONINFORMATION);
}

}  // namespace quillora::shell::win
